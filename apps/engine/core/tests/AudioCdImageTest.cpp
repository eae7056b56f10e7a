// The audio CD image: a file of the project that cannot be decoded stops the run before
// anything is written, naming the file, instead of leaving a silent track on a disc
// reported as written.
#include <gtest/gtest.h>

#include "apps/engine/core/tests/WriteRunSupport.h"
#include "apps/manager/project/FenwixProject.h"
#include "apps/manager/project/ProjectKinds.h"
#include "media/components/MediaComponents.h"
#include "tests/support/QtPath.h"
#include "tests/support/RunTool.h"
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
  bool LoadProject() override {
    WriteRun::LoadProject();
    FProject->MediaProbe = nullptr;
    for (const fs::path& f : files_) FProject->RootDir().AddEntry(Q(f), {});
    return FProject->RootDir().FileCount(false) == int(files_.size());
  }

 private:
  std::vector<fs::path> files_;
};

TEST(AudioCdImage, AFileThatCannotBeDecodedStopsTheRunNamingIt) {
  ASSERT_TRUE(ApplyMediaComponents(true));
  StartedLog log;
  const fs::path dir = fenwix::test::MakeTempDir("music");
  const fs::path good = dir / "good.wav", broken = dir / "broken.wav";
  ASSERT_EQ(fenwix::test::RunTool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "sine=duration=5", good.string()}).code,
            0);
  fenwix::test::WriteFile(broken, "RIFF, but nothing an audio decoder takes");
  Recorder rec("cd-r");
  SchedulerPoster poster;
  Window w;
  AudioRun run(w, poster, rec, {good, broken});
  RunToEnd(rec, run, w);
  EXPECT_NE(run.CompletionStatus(), 0);
  EXPECT_TRUE(log.Contains(QStringLiteral("Audio file \"%1\" can't be decoded; the audio CD is not written").arg(Q(broken))))
      << log.All();
  EXPECT_EQ(rec.State().discStatus, 0) << "the disc is still blank";
}

}  // namespace
