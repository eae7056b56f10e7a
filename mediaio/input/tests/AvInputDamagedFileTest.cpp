// Damaged copies of the fixture files: cut short or with flipped bits, they either fail
// to open with a reason or read to their end as a shorter stream; never a crash or hang.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "media/ff/AvLibraries.h"
#include "mediaio/input/tests/InputFileTestSupport.h"
#include "mediaio/input/tests/MediaFixtures.h"
#include "tests/support/TestEnvironment.h"

namespace fs = std::filesystem;
using namespace fenwix::test;

namespace {

std::string Bytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

size_t Total(const std::vector<std::vector<uint8_t>>& pcm) {
  size_t n = 0;
  for (const auto& track : pcm) n += track.size();
  return n;
}

// Opens and reads the copy; the decoded audio bytes, or -1 when it did not open.
long ReadDamaged(const fs::path& file) {
  auto input = InputFileFor(file);
  if (!input->open()) {
    EXPECT_FALSE(input->error_text().isEmpty());
    return -1;
  }
  return static_cast<long>(Total(DecodeAllAudio(*input)));
}

}  // namespace

TEST(AvInputDamagedFile, CutShortCopiesReadAsShorterStreams) {
  ASSERT_TRUE(MediaReady()) << AvLoadError().toStdString();
  const fs::path dir = MakeTempDir("cut");
  for (const TMediaFixture& fixture : MediaFixtures()) {
    const fs::path path = MediaFixturePath(fixture);
    auto whole = InputFileFor(path);
    ASSERT_TRUE(whole->open());
    const size_t full = Total(DecodeAllAudio(*whole));
    const std::string bytes = Bytes(path);
    for (const size_t keep : {bytes.size() / 2, bytes.size() / 10, size_t{100}}) {
      SCOPED_TRACE(std::string(fixture.file) + " cut to " + std::to_string(keep));
      const fs::path cut = dir / fixture.file;
      std::ofstream(cut, std::ios::binary | std::ios::trunc) << bytes.substr(0, keep);
      const long got = ReadDamaged(cut);
      if (got >= 0) {
        EXPECT_LT(static_cast<size_t>(got), full);
      }
    }
  }
}

TEST(AvInputDamagedFile, CopiesWithFlippedBitsNeitherCrashNorHang) {
  ASSERT_TRUE(MediaReady()) << AvLoadError().toStdString();
  const fs::path dir = MakeTempDir("flip");
  for (const TMediaFixture& fixture : MediaFixtures()) {
    const std::string bytes = Bytes(MediaFixturePath(fixture));
    // Headers and payload both: one bit in every stride bytes, from a few starts.
    for (const size_t stride : {size_t{7}, size_t{61}, size_t{997}}) {
      SCOPED_TRACE(std::string(fixture.file) + " every " + std::to_string(stride));
      std::string flipped = bytes;
      for (size_t i = stride / 2; i < flipped.size(); i += stride)
        flipped[i] = static_cast<char>(flipped[i] ^ (1 << (i % 8)));
      const fs::path copy = dir / fixture.file;
      std::ofstream(copy, std::ios::binary | std::ios::trunc) << flipped;
      ReadDamaged(copy);
    }
  }
}
