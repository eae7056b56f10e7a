// The audio CD image: the tracks as FFmpeg decodes them, each padded to whole sectors
// and followed by its gap; its progress and Cancel while it is built; and a file of the
// project that cannot be decoded stops the run before anything is written, naming the
// file, instead of leaving a silent track on a disc reported as written.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <algorithm>

#include "apps/engine/core/tests/WriteRunSupport.h"
#include "apps/manager/project/FenwixProject.h"
#include "apps/manager/project/ProjectKinds.h"
#include "mediaio/components/MediaComponents.h"
#include "tests/support/QtPath.h"
#include "tests/support/RunTool.h"
#include "platform/vrec/VirtualDrive.h"
#include "tests/support/TestEnvironment.h"

namespace {

using namespace enginetest;

// An audio CD of the given files, added as the hand-off list adds them, unprobed.
class AudioRun : public WriteRun {
 public:
  AudioRun(Window& w, SchedulerPoster& p, Recorder& rec, std::vector<fs::path> files)
      : WriteRun(w, p, &rec, PROJECT_KIND_AUDIOCD, {}, Fs::IsoJoliet, false), files_(std::move(files)) {
    Settings().SetGen_VerifyMedia(false);
  }

 protected:
  bool InstallProject() override {
    WriteRun::InstallProject();
    FProject->MediaProbe = nullptr;
    for (const fs::path& f : files_) FProject->RootDir().AddEntry(Q(f), {});
    return FProject->RootDir().FileCount(false) == int(files_.size());
  }

 private:
  std::vector<fs::path> files_;
};

// A stereo 44.1 kHz WAV of a sine, and its samples as FFmpeg decodes them.
struct Track {
  fs::path file;
  std::string samples;
};

Track MakeTrack(const fs::path& dir, const std::string& name, const std::string& seconds, int frequency) {
  Track t{dir / name, {}};
  const std::string source = "sine=frequency=" + std::to_string(frequency) + ":duration=" + seconds;
  EXPECT_EQ(fenwix::test::RunTool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", source, "-ac", "2", "-ar", "44100",
                                   "-c:a", "pcm_s16le", t.file.string()})
                .code,
            0);
  const fs::path raw = dir / (name + ".raw");
  EXPECT_EQ(fenwix::test::RunTool({"ffmpeg", "-v", "error", "-i", t.file.string(), "-f", "s16le", "-ac", "2", "-ar",
                                   "44100", raw.string()})
                .code,
            0);
  t.samples = fenwix::test::ReadFile(raw);
  return t;
}

// The disc an audio CD of tracks gives: each padded to a whole sector, then 150
// sectors of silence.
std::string ExpectedDisc(const std::vector<Track>& tracks) {
  std::string disc;
  for (const Track& t : tracks) {
    disc += t.samples;
    disc.resize((disc.size() + 2351) / 2352 * 2352, '\0');
    disc.append(size_t{150} * 2352, '\0');
  }
  return disc;
}

TEST(AudioCdImage, TheDiscHoldsTheTracksAsFfmpegDecodesThemWithProgressOnTheWay) {
  ASSERT_TRUE(ApplyMediaComponents(true));
  StartedLog log;
  const fs::path dir = fenwix::test::MakeTempDir("music");
  // The second ends within a sector.
  const std::vector<Track> tracks = {MakeTrack(dir, "one.wav", "5", 440), MakeTrack(dir, "two.wav", "4.51", 660)};
  Recorder rec("cd-r");
  SchedulerPoster poster;
  Window w;
  // The positions shown while the image is built.
  QString caption;
  std::vector<int64_t> positions;
  w.onCaption = [&](const QString& c) { caption = c; };
  w.onProgress = [&](int64_t position) {
    if (caption == QStringLiteral("Building Audio CD image...")) positions.push_back(position);
  };
  AudioRun run(w, poster, rec, {tracks[0].file, tracks[1].file});
  run.Settings().SetAud_NoGap(false);
  // A call queued before the run must not run inside a step of it: the image is built
  // while the main loop goes on, not by pumping it from within.
  bool inStep = false, ranInStep = false, ran = false;
  QMetaObject::invokeMethod(
      QCoreApplication::instance(), [&] { ran = true, ranInStep = inStep; }, Qt::QueuedConnection);
  run.Show();
  inStep = true;
  run.FirstActivation();
  inStep = false;
  ASSERT_TRUE(rec.Scheduler().WaitUntil([&] { return w.Closed() || (w.Outcome() && !run.Buffer().Buffering()); }));
  w.CloseWindow();
  QCoreApplication::processEvents();
  EXPECT_TRUE(ran);
  EXPECT_FALSE(ranInStep) << "the queued call ran inside the run's first step";
  EXPECT_EQ(run.CompletionStatus(), 0) << log.All();
  EXPECT_TRUE(std::any_of(positions.begin(), positions.end(), [](int64_t p) { return p > 0; }))
      << "no progress while the image was built";
  EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
  const fs::path disc = dir / "disc.raw";
  fenwix::platform::vrec::ExportMedium(rec.Folder(), disc.string(), true);
  const std::string got = fenwix::test::ReadFile(disc), expected = ExpectedDisc(tracks);
  ASSERT_EQ(got.size(), expected.size());
  EXPECT_TRUE(got == expected) << "the disc differs from FFmpeg's decode of the tracks";
}

TEST(AudioCdImage, CancelWhileTheImageIsBuiltEndsTheRunWithTheDiscBlank) {
  ASSERT_TRUE(ApplyMediaComponents(true));
  StartedLog log;
  const fs::path dir = fenwix::test::MakeTempDir("music");
  const Track track = MakeTrack(dir, "long.wav", "30", 440);
  Recorder rec("cd-r");
  SchedulerPoster poster;
  Window w;
  AudioRun run(w, poster, rec, {track.file});
  bool cancelled = false;
  w.onProgress = [&](int64_t position) {
    if (position > 0 && !cancelled) {
      cancelled = true;
      run.CancelClick();
    }
  };
  RunToEnd(rec, run, w);
  EXPECT_TRUE(cancelled);
  EXPECT_NE(run.CompletionStatus(), 0);
  EXPECT_TRUE(log.Contains(QStringLiteral("Process cancelled"))) << log.All();
  EXPECT_FALSE(log.Contains(QStringLiteral("Audio image complete"))) << log.All();
  EXPECT_EQ(rec.State().discStatus, 0) << "the disc is still blank";
}

TEST(AudioCdImage, AFileThatCannotBeDecodedStopsTheRunNamingIt) {
  ASSERT_TRUE(ApplyMediaComponents(true));
  StartedLog log;
  const fs::path dir = fenwix::test::MakeTempDir("music");
  const fs::path good = dir / "good.wav", broken = dir / "broken.wav";
  ASSERT_EQ(
      fenwix::test::RunTool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "sine=duration=5", good.string()}).code, 0);
  fenwix::test::WriteFile(broken, "RIFF, but nothing an audio decoder takes");
  Recorder rec("cd-r");
  SchedulerPoster poster;
  Window w;
  AudioRun run(w, poster, rec, {good, broken});
  RunToEnd(rec, run, w);
  EXPECT_NE(run.CompletionStatus(), 0);
  EXPECT_TRUE(
      log.Contains(QStringLiteral("Audio file \"%1\" can't be decoded; the audio CD is not written").arg(Q(broken))))
      << log.All();
  EXPECT_EQ(rec.State().discStatus, 0) << "the disc is still blank";
}

}  // namespace
