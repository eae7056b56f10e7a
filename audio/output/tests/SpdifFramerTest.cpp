// IEC 61937 framing: burst layouts built from known headers, and AC-3 and DTS files
// framed as ffmpeg's spdif muxer frames them.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <memory>

#include "audio/output/SpdifFramer.h"
#include "tests/support/RunTool.h"

namespace {

using fenwix::test::RunTool;

struct Collector {
  std::vector<std::vector<uint8_t>> blocks;
  TSpdifFramer framer{[this](const uint8_t* b) { blocks.emplace_back(b, b + TSpdifFramer::kBlockBytes); }};
  std::vector<uint8_t> All() const {
    std::vector<uint8_t> out;
    for (const auto& b : blocks) out.insert(out.end(), b.begin(), b.end());
    return out;
  }
};

uint16_t Le16(const std::vector<uint8_t>& b, size_t at) { return static_cast<uint16_t>(b[at] | (b[at + 1] << 8)); }

// An AC-3 frame at 48 kHz: stereo, frame-size code for kbit/s.
std::vector<uint8_t> Ac3Frame(int frmsizecod, int bytes) {
  std::vector<uint8_t> f(static_cast<size_t>(bytes), 0x5A);
  f[0] = 0x0B;
  f[1] = 0x77;
  f[4] = static_cast<uint8_t>(frmsizecod);
  f[5] = 8 << 3;
  f[6] = 2 << 5;  // acmod 2, dsurmod 0
  return f;
}

// An E-AC-3 frame of one block (256 samples) at 48 kHz, 256 bytes.
std::vector<uint8_t> Eac3Frame(int substream) {
  std::vector<uint8_t> f(256, 0x33);
  f[0] = 0x0B;
  f[1] = 0x77;
  f[2] = static_cast<uint8_t>(substream << 3);
  f[3] = 127;
  f[4] = 0x04;
  f[5] = 16 << 3;
  return f;
}

void Push(Collector& c, const std::vector<uint8_t>& bytes) {
  c.framer.PushAC3Data(bytes.data(), static_cast<int>(bytes.size()));
}

TEST(SpdifFramer, Ac3FrameBecomesOneBurstInOneBlock) {
  Collector c;
  const auto frame = Ac3Frame(30, 1792);  // 448 kbit/s
  Push(c, frame);
  ASSERT_EQ(c.blocks.size(), 1u);
  const auto& b = c.blocks[0];
  EXPECT_EQ(Le16(b, 0), 0xF872);
  EXPECT_EQ(Le16(b, 2), 0x4E1F);
  EXPECT_EQ(Le16(b, 4), 1);
  EXPECT_EQ(Le16(b, 6), 14336);
  EXPECT_EQ(b[8], frame[1]);
  EXPECT_EQ(b[9], frame[0]);
  EXPECT_TRUE(std::all_of(b.begin() + 8 + 1792, b.end(), [](uint8_t v) { return v == 0; }));
  EXPECT_EQ(c.framer.BufferedBytes(), 0);
}

TEST(SpdifFramer, SixOneBlockEac3FramesFillOneBlock) {
  Collector c;
  for (int i = 0; i < 7; ++i) Push(c, Eac3Frame(0));
  ASSERT_EQ(c.blocks.size(), 1u);
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(Le16(c.blocks[0], 1024 * i), 0xF872) << i;
    EXPECT_EQ(Le16(c.blocks[0], 1024 * i + 6), 2048) << i;
  }
}

TEST(SpdifFramer, LaterEac3SubstreamsAreDroppedAndFramingGoesOn) {
  Collector c;
  for (int i = 0; i < 7; ++i) {
    Push(c, Eac3Frame(0));
    Push(c, Eac3Frame(1));
  }
  EXPECT_EQ(c.blocks.size(), 1u);
  EXPECT_LE(c.framer.BufferedBytes(), 512);
}

TEST(SpdifFramer, FrameLongerThanItsBurstIsSkipped) {
  Collector c;
  Push(c, Ac3Frame(36, 2560));  // 640 kbit/s: 2,560 bytes, more than a 2,048-byte burst holds
  Push(c, Ac3Frame(30, 1792));
  ASSERT_EQ(c.blocks.size(), 1u);
  EXPECT_EQ(Le16(c.blocks[0], 6), 14336);
}

TEST(SpdifFramer, GarbageIsDroppedWithoutGrowingTheBuffer) {
  Collector c;
  const std::vector<uint8_t> noise(100000, 0x11);
  Push(c, noise);
  c.framer.PushDTSData(noise.data(), static_cast<int>(noise.size()));
  EXPECT_TRUE(c.blocks.empty());
  EXPECT_LT(c.framer.BufferedBytes(), 8);
}

class SpdifAgainstFfmpeg : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir = std::make_unique<QTemporaryDir>();
    const QString sine = "sine=frequency=1000:sample_rate=48000:duration=0.5";
    const QString sine44 = "sine=frequency=1000:sample_rate=44100:duration=0.5";
    struct Make {
      const char* name;
      QStringList args;
    };
    const Make makes[] = {
        {"a.ac3", {"-f", "lavfi", "-i", sine, "-ac", "6", "-c:a", "ac3", "-b:a", "448k"}},
        {"b.ac3", {"-f", "lavfi", "-i", sine, "-ac", "2", "-c:a", "ac3", "-b:a", "192k"}},
        {"a.dts", {"-f", "lavfi", "-i", sine, "-ac", "2", "-c:a", "dca", "-strict", "-2"}},
        {"c.dts", {"-f", "lavfi", "-i", sine44, "-ac", "2", "-c:a", "dca", "-strict", "-2"}},
    };
    for (const Make& m : makes) {
      QStringList args{"-v", "error"};
      args << m.args << Path(m.name);
      ASSERT_EQ(RunTool("ffmpeg", args).code, 0) << m.name;
      const QString spdif = Path(m.name) + ".spdif";
      RunTool("ffmpeg", {"-v", "error", "-i", Path(m.name), "-c", "copy", "-f", "spdif", spdif});
    }
  }
  static void TearDownTestSuite() { dir.reset(); }
  static QString Path(const QString& n) { return dir->filePath(n); }
  static std::vector<uint8_t> Bytes(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray b = f.readAll();
    return {b.begin(), b.end()};
  }
  static std::unique_ptr<QTemporaryDir> dir;
};
std::unique_ptr<QTemporaryDir> SpdifAgainstFfmpeg::dir;

TEST_F(SpdifAgainstFfmpeg, BurstsEqualThoseOfFfmpeg) {
  struct Case {
    const char* file;
    bool dts;
    int burstBytes;
  };
  for (const Case& c : {Case{"a.ac3", false, 6144}, Case{"b.ac3", false, 6144}, Case{"a.dts", true, 2048}}) {
    const auto input = Bytes(Path(c.file));
    const auto reference = Bytes(Path(c.file) + ".spdif");
    ASSERT_FALSE(reference.empty()) << c.file;
    Collector col;
    // Fed in uneven pieces, as a demuxer delivers packets.
    for (size_t at = 0; at < input.size(); at += 1000) {
      const int n = static_cast<int>(std::min<size_t>(1000, input.size() - at));
      if (c.dts)
        col.framer.PushDTSData(input.data() + at, n);
      else
        col.framer.PushAC3Data(input.data() + at, n);
    }
    const auto ours = col.All();
    ASSERT_FALSE(ours.empty()) << c.file;
    // The framer keeps a partial block at the end; everything before it agrees.
    ASSERT_LE(ours.size(), reference.size()) << c.file;
    EXPECT_GE(ours.size() + TSpdifFramer::kBlockBytes, reference.size()) << c.file;
    for (size_t burst = 0; burst * c.burstBytes < ours.size(); ++burst) {
      const size_t at = burst * static_cast<size_t>(c.burstBytes);
      for (int k : {0, 2, 4, 6})
        ASSERT_EQ(Le16(ours, at + k), Le16(reference, at + k)) << c.file << " burst " << burst << " P" << k / 2;
      ASSERT_TRUE(std::equal(ours.begin() + static_cast<ptrdiff_t>(at),
                             ours.begin() + static_cast<ptrdiff_t>(at + c.burstBytes),
                             reference.begin() + static_cast<ptrdiff_t>(at)))
          << c.file << " burst " << burst;
    }
  }
}

TEST_F(SpdifAgainstFfmpeg, Dts441IsSkipped) {
  const auto input = Bytes(Path("c.dts"));
  ASSERT_GT(input.size(), 4000u);
  Collector col;
  col.framer.PushDTSData(input.data(), static_cast<int>(input.size()));
  EXPECT_TRUE(col.blocks.empty());
}

}  // namespace
