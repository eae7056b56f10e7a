// The container format choice: scoring rules on made-up demuxers, then FFmpeg's own
// demuxers on files the ffmpeg program made.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "media/ff/AvLibraries.h"
#include "mediaio/input/AvFormatChooser.h"
#include "media/registry/AvRegistry.h"
#include "tests/support/RunTool.h"
#include "tests/support/TestEnvironment.h"

namespace fs = std::filesystem;

namespace {

// A negative score yields an empty probe function, which stands for a demuxer that can be judged
// by its extensions alone.
TAvFormatCandidate Fixed(const char* name, const char* extensions, int score) {
  return {QString::fromLatin1(name), QString::fromLatin1(extensions),
          score < 0 ? std::function<int(const AVProbeData&)>() : [score](const AVProbeData&) { return score; }};
}

}  // namespace

TEST(ChooseAvFormat, ScoresProbesAndExtensions) {
  const uint8_t bytes[4] = {1, 2, 3, 4};
  // The upper-case extension checks that the probe lowers it; the "MPG" candidate further down
  // checks that the demuxer's own list is matched without regard to case too.
  const TAvProbeData probe(QStringLiteral("/tmp/clip.MPG"), bytes, sizeof bytes);
  ASSERT_EQ(probe.Extension(), QStringLiteral("mpg"));
  // The chosen value is an index into the row's candidates, or -1 for none. In the bonus row, b
  // reaches 40 + 25 = 65 and beats the plain 60; in the row without a probe, the extension's 100
  // beats 99.
  const struct {
    const char* what;
    std::vector<TAvFormatCandidate> candidates;
    int chosen;
  } rows[] = {
      {"full score with the extension is taken at once",
       {Fixed("a", "", 90), Fixed("b", "mpeg|mpg", 100), Fixed("c", "", 100)},
       1},
      {"the best score wins", {Fixed("a", "", 30), Fixed("b", "", 60), Fixed("c", "", 50)}, 1},
      {"the extension adds 25", {Fixed("a", "", 60), Fixed("b", "vob,mpg", 40)}, 1},
      {"a tie keeps the earlier", {Fixed("a", "", 50), Fixed("b", "", 50)}, 0},
      {"no probe scores 100 by extension", {Fixed("a", "", 99), Fixed("raw", "MPG", -1)}, 1},
      {"no probe and no extension scores nothing", {Fixed("raw", "ts", -1)}, -1},
      {"a score of 0 never selects", {Fixed("a", "", 0), Fixed("b", "", 0)}, -1},
      {"no demuxers", {}, -1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(ChooseAvFormat(row.candidates, probe), row.chosen);
  }
}

TEST(ChooseAvFormat, ProbesAShortFileOnItsOwnBytesOnlyAndPadsThem) {
  const fs::path file = fenwix::test::MakeTempDir("probe") / "short.bin";
  std::ofstream(file, std::ios::binary) << "RIFF";
  const TAvProbeData probe = TAvProbeData::FromFile(QString::fromStdString(file.string()));
  // The size counts the file's four bytes and not the padding. FFmpeg's probe functions may read
  // up to AVPROBE_PADDING_SIZE bytes past the end, so those must exist and be zero.
  EXPECT_EQ(probe.Data().buf_size, 4);
  for (int i = 0; i < AVPROBE_PADDING_SIZE; ++i) ASSERT_EQ(probe.Data().buf[4 + i], 0);
  // A file that cannot be read must raise an error instead of giving an empty probe, which would
  // look like an unknown format.
  EXPECT_THROW(TAvProbeData::FromFile(QStringLiteral("/nonexistent/x.wav")), EQelIoError);
  // A long file is scored on the window alone.
  const fs::path longer = file.parent_path() / "long.bin";
  // The file holds nothing but 'x' and runs 5000 bytes past the window. The zero expected right
  // after the window can therefore only be padding, not the file's next byte.
  std::ofstream(longer, std::ios::binary) << std::string(TAvProbeData::kProbeBytes + 5000, 'x');
  const TAvProbeData window = TAvProbeData::FromFile(QString::fromStdString(longer.string()));
  EXPECT_EQ(window.Data().buf_size, TAvProbeData::kProbeBytes);
  EXPECT_EQ(window.Data().buf[TAvProbeData::kProbeBytes - 1], 'x');
  EXPECT_EQ(window.Data().buf[TAvProbeData::kProbeBytes], 0);
}

// Every file opened is scored against the same list; it is built again only when the
// registry changes.
TEST(RegisteredInputFormats, BuiltOnceUntilTheRegistryChanges) {
  ASSERT_TRUE(ApplyAvRegistrations(true, false)) << AvLoadError().toStdString();
  const auto first = RegisteredInputFormats();
  ASSERT_FALSE(first->empty());
  // The addresses are compared, not the contents: a list built again with equal entries would fail
  // here.
  EXPECT_EQ(RegisteredInputFormats().get(), first.get());
  // The rebuilt list carries this object's address, so the component is static and outlives its
  // registration.
  static const TAvComponent own{EFFMPEG_REGISTER_TYPE::FFRT_INPUT_FORMAT,
                                "ownformat",
                                {},
                                true,
                                nullptr,
                                nullptr,
                                [] { return std::unique_ptr<IDemuxer>(); },
                                [](const AVProbeData*) { return 1; },
                                "own"};
  RegisterAvComponent(own, true);
  const auto second = RegisteredInputFormats();
  // The variable first still holds the old list, so the new one cannot reuse its address and the
  // comparison is reliable.
  ASSERT_NE(second.get(), first.get());
  // The registered component stands ahead of FFmpeg's demuxers. Since a tie keeps the earlier
  // candidate, it wins against an equal score.
  EXPECT_EQ(second->front().own, &own);
  EXPECT_EQ(second->size(), first->size() + 1);
  // Clearing counts as a change as well: the next call must give an empty list, not the last one
  // built.
  ClearAvRegistrations();
  EXPECT_TRUE(RegisteredInputFormats()->empty());
}

// FFmpeg's demuxers through the registry: a WAV file named .mp3 is still WAV (its probe
// wins without the bonus), and an MP3 named .mp3 is MP3.
TEST(ChooseAvFormat, FfmpegDemuxersFindTheRealFormatBehindAMisleadingName) {
  ASSERT_TRUE(ApplyAvRegistrations(true, false)) << AvLoadError().toStdString();
  const fs::path dir = fenwix::test::MakeTempDir("probe");
  const struct {
    const char* file;
    const char* codec;
    const char* format;
    const char* expected;
  } rows[] = {{"wave.mp3", "pcm_s16le", "wav", "wav"}, {"real.mp3", "libmp3lame", "mp3", "mp3"}};
  // Keeps the list alive for the whole test; candidates is only a reference into it.
  const auto shared = RegisteredInputFormats();
  const auto& candidates = *shared;
  ASSERT_FALSE(candidates.empty());
  for (const auto& row : rows) {
    SCOPED_TRACE(row.file);
    const fs::path file = dir / row.file;
    // The -f option fixes the container whatever the file is called, which is how wave.mp3 comes
    // to hold WAV data.
    const auto made = fenwix::test::RunTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=duration=0.3",
                                             "-c:a", row.codec, "-f", row.format, file.string()});
    ASSERT_EQ(made.code, 0) << made.err;
    const int chosen = ChooseAvFormat(candidates, TAvProbeData::FromFile(QString::fromStdString(file.string())));
    // Stops at -1, which would turn into a huge index in the cast below.
    ASSERT_GE(chosen, 0);
    EXPECT_EQ(candidates[static_cast<size_t>(chosen)].name, QString::fromLatin1(row.expected));
  }
}
