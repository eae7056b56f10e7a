// An audio CD of six files of different kinds, made by ffmpeg, goes from the Manager
// through the real Tarvex onto a blank CD-R in a virtual recorder. The disc is exported
// raw and each track is checked against ffmpeg's own decode of its source: same length,
// the same samples where no resampling or downmix is needed, close to them elsewhere.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "apps/manager/core/ManagerMain.h"
#include "apps/manager/core/tests/TarvexRoadSupport.h"
#include "apps/manager/project/FenwixProject.h"
#include "apps/manager/queues/MP3ConversionQueue.h"
#include "apps/manager/queues/ManagerWorkQueues.h"
#include "audiosource/source/AudioFileProbe.h"
#include "mediaio/components/MediaComponents.h"
#include "foundation/log/MainLogLocation.h"
#include "foundation/settings/FenwixSettings.h"
#include "foundation/system/CmdLine.h"
#include "platform/drives/DriveLetterTable.h"
#include "platform/registry/Registry.h"
#include "platform/vrec/MediumState.h"
#include "platform/vrec/VirtualRecorder.h"
#include "platform/vrec/VirtualDrive.h"
#include "tests/support/RunTool.h"
#include "tests/support/TestEnvironment.h"

namespace fs = std::filesystem;
namespace vrec = fenwix::platform::vrec;

using namespace fenwix::test;

namespace {

constexpr size_t kSector = 2352;

struct TSource {
  std::string name;
  std::vector<std::string> args;  // ffmpeg's, between the input and the name
  bool exact;                     // no resampling or downmix: the samples are ffmpeg's
  double minSnrDb;                // otherwise, how close to ffmpeg's decode
};

const std::vector<TSource>& Sources() {
  static const std::vector<TSource> list = {
      {"1 wav 44k.wav", {"-ar", "44100", "-ac", "2", "-c:a", "pcm_s16le"}, true, 0},
      // Floors a few dB below what the road reaches: 48 kHz sources go through our
      // resampler and ffmpeg's, each with its own filter.
      {"2 flac 48k.flac", {"-ar", "48000", "-ac", "2", "-c:a", "flac"}, false, 74},
      {"3 mp3.mp3", {"-ar", "44100", "-ac", "2", "-c:a", "libmp3lame", "-b:a", "192k"}, true, 0},
      {"4 vorbis.ogg", {"-ar", "44100", "-ac", "2", "-c:a", "libvorbis"}, true, 0},
      // The suite's own AAC decoder (libfaad) serves before FFmpeg's and rounds otherwise.
      {"5 aac.m4a", {"-ar", "44100", "-ac", "2", "-c:a", "aac"}, false, 73},
      // The downmix has ffmpeg's gains; its AC-3 decoder mixes with the stream's own levels.
      {"6 ac3 5.1.ac3", {"-ar", "44100", "-ac", "6", "-c:a", "ac3"}, false, 59},
  };
  return list;
}

void MakeSource(const fs::path& file, const TSource& s, int index) {
  std::vector<std::string> argv = {
      "ffmpeg",
      "-v",
      "error",
      "-y",
      "-f",
      "lavfi",
      "-i",
      "sine=frequency=" + std::to_string(300 + 110 * index) + ":duration=" + std::to_string(4 + index % 3) + ".3"};
  argv.insert(argv.end(), s.args.begin(), s.args.end());
  argv.push_back(file.string());
  const auto r = fenwix::test::RunTool(argv);
  ASSERT_EQ(r.code, 0) << r.err;
}

std::string FfmpegPcm(const fs::path& file) {
  const auto r = fenwix::test::RunTool(
      {"ffmpeg", "-v", "error", "-i", file.string(), "-ar", "44100", "-ac", "2", "-f", "s16le", "-"});
  EXPECT_EQ(r.code, 0) << r.err;
  return r.out;
}

std::vector<double> Samples(const std::string& pcm, size_t n) {
  std::vector<double> v(n);
  for (size_t i = 0; i < n; ++i) {
    int16_t x;
    std::memcpy(&x, pcm.data() + 2 * i, 2);
    v[i] = x;
  }
  return v;
}

// Signal to difference ratio of two s16 streams over the shorter one.
double SnrDb(const std::string& expected, const std::string& actual) {
  const size_t n = std::min(expected.size(), actual.size()) / 2;
  const std::vector<double> e = Samples(expected, n), a = Samples(actual, n);
  double signal = 0, noise = 0;
  for (size_t i = 0; i < n; ++i) {
    signal += e[i] * e[i];
    noise += (e[i] - a[i]) * (e[i] - a[i]);
  }
  return noise == 0 ? 200 : 10 * std::log10(signal / noise);
}

double ProbeDuration(const fs::path& file) {
  const auto r = fenwix::test::RunTool(
      {"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", file.string()});
  return std::atof(r.out.c_str());
}

// A virtual CD writer with a blank CD-R, the only drive the suite sees; its letter.
char BlankCdR(const std::string& drive) {
  vrec::CreateVirtualDrive(drive, "cdrw");
  vrec::InsertMedium(drive, "cd-r");
  setenv("FENWIX_VIRTUAL_DRIVES", drive.c_str(), 1);
  const auto letter = fenwix::platform::DriveLetterTable().FindByPath(drive);
  EXPECT_TRUE(letter);
  return letter ? letter->letter : 0;
}

// Hands the project to the real Tarvex for the writer and waits for the run's end.
void WriteWithTarvex(TManagerMain& main, TFenwixProject& project, char letter) {
  ASSERT_NO_FATAL_FAILURE(RegisterTarvexFolder());
  const fs::path answers = fenwix::test::MakeTempDir("answers") / "answers.txt";
  fenwix::test::WriteFile(answers, "# the writer comes from the hand-off list\n");
  QProcess engine;
  engine.setProcessChannelMode(QProcess::MergedChannels);
  project.EngineStart = [&](const QString& program, const QStringList& args) {
    engine.start(program, QStringList(args) << QStringLiteral("-answers=") + Q(answers));
    return engine.waitForStarted(30000);
  };
  ASSERT_TRUE(main.StartWrite(QString(QChar::fromLatin1(letter)), QStringLiteral("16.0x")))
      << project.LastError().toStdString();
  ASSERT_TRUE(engine.waitForFinished(300000)) << TarvexLog().left(6000).toStdString();
  ASSERT_EQ(engine.exitCode(), 0) << engine.readAll().toStdString() << TarvexLog().left(6000).toStdString();
}

// The settings a run without a screen needs: Tarvex closes its window at the end.
void SaveHeadlessSettings(TFenwixSettings& settings) {
  settings.SetGen_DoNotCloseOnCompletion(false);
  ASSERT_TRUE(settings.Save());
}

std::vector<vrec::TrackState> WrittenTracks(const std::string& drive) {
  std::vector<vrec::TrackState> tracks;
  for (const auto& t : vrec::ReadDriveState(drive).tracks)
    if (t.written > 0) tracks.push_back(t);
  return tracks;
}

}  // namespace

TEST(AudioCdEndToEnd, SixKindsOfFileBecomeSixTracksWithTheirSamples) {
  ASSERT_TRUE(ApplyMediaComponents(true));
  const fs::path src = fenwix::test::MakeTempDir("music");
  QStringList paths;
  for (size_t i = 0; i < Sources().size(); ++i) {
    ASSERT_NO_FATAL_FAILURE(MakeSource(src / Sources()[i].name, Sources()[i], int(i)));
    paths << Q(src / Sources()[i].name);
  }

  const std::string drive = (fenwix::test::MakeTempDir("drives") / "cd").string();
  const char letter = BlankCdR(drive);
  TFenwixSettings settings(QStringLiteral("\\Software\\Qel\\Fenwix\\5.0"));
  ASSERT_NO_FATAL_FAILURE(SaveHeadlessSettings(settings));
  TFenwixProject project(settings);
  project.MediaProbe = &ProbeAudioFile;
  HeadlessView view;
  TManagerMain main(settings, project, view);
  main.ApplicationActivated(TCmdLine(QStringList{"ptype=audiocd"}));
  ASSERT_EQ(main.AddPaths(paths), 6);
  ASSERT_NO_FATAL_FAILURE(WriteWithTarvex(main, project, letter));

  const std::vector<vrec::TrackState> tracks = WrittenTracks(drive);
  ASSERT_EQ(tracks.size(), 6u) << TarvexLog().left(6000).toStdString();

  const fs::path bin = fenwix::test::MakeTempDir("disc") / "disc.bin";
  vrec::ExportMedium(drive, bin.string(), true);
  const std::string disc = fenwix::test::ReadFile(bin);
  // The cue sheet of the exported image, from the recorder's track table, for cd-info.
  std::string cue = "FILE \"disc.bin\" BINARY\n";
  for (size_t k = 0; k < tracks.size(); ++k) {
    const int64_t f = tracks[k].start;
    char line[96];
    std::snprintf(line, sizeof line, "  TRACK %02zu AUDIO\n    INDEX 01 %02lld:%02lld:%02lld\n", k + 1,
                  (long long)(f / 4500), (long long)(f / 75 % 60), (long long)(f % 75));
    cue += line;
  }
  fenwix::test::WriteFile(bin.parent_path() / "disc.cue", cue);
  const auto info = fenwix::test::RunTool(
      {"cd-info", "--no-device-info", "--no-cddb", "--cue-file", (bin.parent_path() / "disc.cue").string()});
  EXPECT_EQ(info.code, 0) << info.err;
  EXPECT_NE(info.out.find("6 audio"), std::string::npos) << info.out;

  for (size_t k = 0; k < tracks.size(); ++k) {
    const TSource& s = Sources()[k];
    SCOPED_TRACE(s.name);
    const std::string expected = FfmpegPcm(src / s.name);
    const int64_t sectors = int64_t((expected.size() + kSector - 1) / kSector);
    EXPECT_LE(std::abs(tracks[k].written - sectors), 1) << "track " << k + 1;
    const std::string track = disc.substr(size_t(tracks[k].start) * kSector, size_t(tracks[k].written) * kSector);
    if (s.exact) {
      EXPECT_TRUE(track.compare(0, expected.size(), expected) == 0) << "SNR " << SnrDb(expected, track) << " dB";
      // Past the source's end the last sector is silent.
      EXPECT_EQ(track.find_first_not_of('\0', expected.size()), std::string::npos);
    } else {
      const double snr = SnrDb(expected, track);
      EXPECT_GE(snr, s.minSnrDb);
      std::printf("%s: %.1f dB against ffmpeg's decode\n", s.name.c_str(), snr);
    }
  }
}

// An MP3 disc of the same six files at each bit rate: converted through the MP3 queue,
// handed to Tarvex, written to a CD-R as data and read back by 7-Zip and ffprobe.
TEST(AudioCdEndToEnd, MP3DiscAtEachBitRatePlaysInFfprobe) {
  ASSERT_TRUE(ApplyMediaComponents(true));
  const fs::path src = fenwix::test::MakeTempDir("music");
  QStringList paths;
  for (size_t i = 0; i < Sources().size(); ++i) {
    ASSERT_NO_FATAL_FAILURE(MakeSource(src / Sources()[i].name, Sources()[i], int(i)));
    paths << Q(src / Sources()[i].name);
  }
  const std::vector<int> rates = {128, 192, 224, 320};
  for (size_t r = 0; r < rates.size(); ++r) {
    const int rate = rates[r];
    SCOPED_TRACE(rate);
    const std::string drive = (fenwix::test::MakeTempDir("drives") / ("cd" + std::to_string(rate))).string();
    const char letter = BlankCdR(drive);
    TFenwixSettings settings(QStringLiteral("\\Software\\Qel\\Fenwix\\5.0"));
    ASSERT_NO_FATAL_FAILURE(SaveHeadlessSettings(settings));
    TFenwixProject project(settings);
    project.MediaProbe = &ProbeAudioFile;
    TManagerWorkQueues queues(project);
    TMP3ConversionQueue conversion(project, queues);
    HeadlessView view;
    TManagerMain main(settings, project, view);
    main.ApplicationActivated(TCmdLine(QStringList{"ptype=audiomp3"}));
    main.SetMP3ConversionBitrate(int(r));
    ASSERT_EQ(project.MP3TargetBitrateKps(), rate);
    ASSERT_EQ(main.AddPaths(paths), 6);
    ASSERT_TRUE(conversion.Start());
    queues.MP3Queue().WaitUntilIdle();
    ASSERT_TRUE(conversion.AllConverted()) << conversion.FailureText().toStdString();

    ASSERT_NO_FATAL_FAILURE(WriteWithTarvex(main, project, letter));

    const fs::path iso = fenwix::test::MakeTempDir("disc") / "disc.iso";
    vrec::ExportMedium(drive, iso.string(), false);
    const fs::path out = fenwix::test::MakeTempDir("out");
    const auto x = fenwix::test::RunTool({"7z", "x", "-tiso", "-o" + out.string(), iso.string()});
    ASSERT_EQ(x.code, 0) << x.out << x.err;
    for (const TSource& s : Sources()) {
      const fs::path mp3 = out / (fs::path(s.name).stem().string() + ".mp3");
      SCOPED_TRACE(mp3.string());
      ASSERT_TRUE(fs::exists(mp3));
      const auto probe = fenwix::test::RunTool(
          {"ffprobe", "-v", "error", "-show_entries", "stream=codec_name,bit_rate", "-of", "csv=p=0", mp3.string()});
      EXPECT_EQ(probe.out, "mp3," + std::to_string(rate * 1000) + "\n");
      // ffmpeg's own encoding of the source counts the encoder's delay and the last
      // partial frame as ours does: the two agree within one 1152-sample frame.
      const fs::path reference = out / (fs::path(s.name).stem().string() + ".ffmpeg.mp3");
      ASSERT_EQ(
          fenwix::test::RunTool({"ffmpeg", "-v", "error", "-y", "-i", (src / s.name).string(), "-ar", "48000", "-ac",
                                 "2", "-c:a", "libmp3lame", "-b:a", std::to_string(rate) + "k", reference.string()})
              .code,
          0);
      const double frame = 1152.0 / 48000;
      const double source = ProbeDuration(src / s.name), converted = ProbeDuration(mp3);
      EXPECT_NEAR(converted, ProbeDuration(reference), frame + 1e-3) << source << " s became " << converted << " s";
      EXPECT_NEAR(converted, source, 2 * frame + 1e-3);
    }
  }
}

// With gaps on, every track is followed by two seconds of silence, the next track's
// first sample sits where its index 1 is; a file under four seconds is left out.
TEST(AudioCdEndToEnd, GapsFollowEachTrackAndShortFilesAreLeftOut) {
  ASSERT_TRUE(ApplyMediaComponents(true));
  const fs::path src = fenwix::test::MakeTempDir("music");
  const std::vector<std::pair<std::string, std::string>> files = {{"a.wav", "5"}, {"short.wav", "3.9"}, {"c.wav", "6"}};
  QStringList paths;
  for (const auto& [name, seconds] : files) {
    const auto r = fenwix::test::RunTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                          "sine=frequency=500:duration=" + seconds, "-ar", "44100", "-ac", "2",
                                          (src / name).string()});
    ASSERT_EQ(r.code, 0) << r.err;
    paths << Q(src / name);
  }
  const std::string drive = (fenwix::test::MakeTempDir("drives") / "cd").string();
  const char letter = BlankCdR(drive);
  TFenwixSettings settings(QStringLiteral("\\Software\\Qel\\Fenwix\\5.0"));
  settings.SetAud_NoGap(false);
  ASSERT_NO_FATAL_FAILURE(SaveHeadlessSettings(settings));
  TFenwixProject project(settings);
  project.MediaProbe = &ProbeAudioFile;
  HeadlessView view;
  TManagerMain main(settings, project, view);
  main.ApplicationActivated(TCmdLine(QStringList{"ptype=audiocd"}));
  ASSERT_EQ(main.AddPaths(paths), 3);
  ASSERT_NO_FATAL_FAILURE(WriteWithTarvex(main, project, letter));
  EXPECT_TRUE(TarvexLog().contains("short.wav\" is outside CD-DA specs (playing time 00:03.900 < 4 S)"));

  const std::vector<vrec::TrackState> tracks = WrittenTracks(drive);
  ASSERT_EQ(tracks.size(), 2u) << TarvexLog().left(6000).toStdString();
  const fs::path bin = fenwix::test::MakeTempDir("disc") / "disc.bin";
  // 375 sectors of a.wav and its gap, then c.wav's 450 and its gap.
  EXPECT_EQ(vrec::ExportMedium(drive, bin.string(), true), 375 + 150 + 450 + 150);
  const std::string disc = fenwix::test::ReadFile(bin);
  const std::string a = FfmpegPcm(src / "a.wav"), c = FfmpegPcm(src / "c.wav");
  EXPECT_EQ(disc.compare(0, a.size(), a), 0);
  EXPECT_GE(disc.find_first_not_of('\0', a.size()), 525 * kSector) << "two silent seconds after the first track";
  EXPECT_EQ(disc.compare(525 * kSector, c.size(), c), 0);
  EXPECT_EQ(disc.find_first_not_of('\0', 525 * kSector + c.size()), std::string::npos);
}
