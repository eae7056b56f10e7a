// AC-3 and E-AC-3 headers and frames built byte by byte.
#include <gtest/gtest.h>

#include "media/parsers/Ac3Parser.h"

namespace {

// One header and what it must decode to. b2 to b6 are bytes 2 to 6, behind the sync word 0x0B
// 0x77. Rejected rows leave the numbers at zero, since the loop stops before comparing them.
struct TAc3Row {
  const char* what;
  uint8_t b2, b3, b4, b5, b6;
  bool valid;
  int frame_size = 0, sample_rate = 0, channels = 0, samples = 0;
  int64_t bit_rate = 0;
};

// An E-AC-3 size field holds 16-bit words less one: 0x2FF gives 768 words, or 1536 bytes. Its bit
// rate follows from the size, so 8 bytes per 256 samples at 48 kHz make 12000 bit/s. AC-3 reports
// the nominal rate of its code instead: 1672 bytes at 44.1 kHz still give 384000.
TEST(Ac3Header, FieldsAndRejectedCodes) {
  // The top five bits of byte 5 tell the formats apart: 8 is AC-3, 16 is E-AC-3.
  constexpr uint8_t kAc3 = 8 << 3, kEac3 = 16 << 3;
  const TAc3Row rows[] = {
      {"ac3 48 kHz code 28", 0, 0, 28, kAc3, 0x40, true, 1536, 48000, 2, 1536, 384000},
      {"ac3 44.1 kHz code 29", 0, 0, 0x40 | 29, kAc3, 0x40, true, 1672, 44100, 2, 1536, 384000},
      {"ac3 3/1 with LFE", 0, 0, 28, kAc3, 0xA1, true, 1536, 48000, 5, 1536, 384000},
      {"ac3 1/0 with LFE", 0, 0, 28, kAc3, 0x30, true, 1536, 48000, 2, 1536, 384000},
      {"ac3 fscod 3", 0, 0, 0xC0 | 28, kAc3, 0x40, false},
      {"ac3 code 38", 0, 0, 38, kAc3, 0x40, false},
      {"ac3 reserved centre mix", 0, 0, 28, kAc3, 0x78, false},
      {"ac3 reserved surround mix", 0, 0, 28, kAc3, 0xE6, false},
      {"ac3 reserved surround mode", 0, 0, 28, kAc3, 0x58, false},
      {"eac3 48 kHz 6 blocks", 0x02, 0xFF, 0x3F, kEac3, 0, true, 1536, 48000, 6, 1536, 384000},
      {"eac3 24 kHz", 0x00, 0xFF, 0xC4, kEac3, 0, true, 512, 24000, 2, 1536, 64000},
      {"eac3 1 block", 0x00, 0x03, 0x04, kEac3, 0, true, 8, 48000, 2, 256, 12000},
      {"eac3 reserved reduced rate", 0x02, 0xFF, 0xF4, kEac3, 0, false},
      {"eac3 stream type 3", 0xC2, 0xFF, 0x3F, kEac3, 0, false},
      {"eac3 too short", 0x00, 0x02, 0x3F, kEac3, 0, false},
      {"bsid 10", 0x02, 0xFF, 0x3F, 10 << 3, 0, false},
  };
  for (const TAc3Row& r : rows) {
    SCOPED_TRACE(r.what);
    const uint8_t b[8] = {0x0B, 0x77, r.b2, r.b3, r.b4, r.b5, r.b6, 0};
    TAc3Header h;
    ASSERT_EQ(ParseAc3Header(b, h), r.valid);
    if (!r.valid) continue;
    EXPECT_EQ(h.frame_size, r.frame_size);
    EXPECT_EQ(h.sample_rate, r.sample_rate);
    EXPECT_EQ(h.channels, r.channels);
    EXPECT_EQ(h.samples, r.samples);
    EXPECT_EQ(h.bit_rate, r.bit_rate);
  }
}

// Builds a 48 kHz frame of six blocks without LFE and with a zero payload. bytes must be even, as
// the size field counts words.
std::vector<uint8_t> Eac3Frame(uint8_t stream_type, uint8_t acmod, int bytes) {
  const int words = bytes / 2 - 1;
  std::vector<uint8_t> f(bytes, 0);
  f[0] = 0x0B;
  f[1] = 0x77;
  // For 1000 bytes words is 499, or 0x1F3: its high bits go here, beside the stream type, and the
  // low byte 0xF3 into f[3].
  f[2] = static_cast<uint8_t>(stream_type << 6 | words >> 8);
  f[3] = static_cast<uint8_t>(words);
  f[4] = static_cast<uint8_t>(0x30 | acmod << 1);
  f[5] = 16 << 3;
  return f;
}

TEST(Ac3Parser, FramesAcrossPiecesAndDependentSubstreams) {
  // The noise ends in a false sync, 0x0B 0x77 0x0B, which runs straight into the real frame's own
  // sync word.
  std::vector<uint8_t> s = {1, 2, 3, 0x0B, 0x77, 0x0B};
  const std::vector<uint8_t> independent = Eac3Frame(0, 7, 1000), dependent = Eac3Frame(1, 2, 600);
  for (int i = 0; i < 2; ++i) {
    s.insert(s.end(), independent.begin(), independent.end());
    s.insert(s.end(), dependent.begin(), dependent.end());
  }
  // The first frame split over three pieces comes out whole on the third call.
  const size_t cuts[] = {6 + 5, 6 + 500, s.size()};
  TAc3Parser parser;
  ParsedParams params;
  std::vector<std::vector<uint8_t>> frames;
  std::vector<int> channels;
  size_t at = 0;
  for (size_t cut : cuts) {
    while (at < cut) {
      const uint8_t* out = nullptr;
      int size = 0;
      const int used = parser.parse(params, &out, &size, s.data() + at, static_cast<int>(cut - at));
      ASSERT_GT(used, 0);
      at += used;
      if (size > 0) {
        frames.emplace_back(out, out + size);
        channels.push_back(params.channels);
      }
    }
    if (cut == cuts[1]) {
      EXPECT_TRUE(frames.empty());
    }
  }
  ASSERT_EQ(frames.size(), 4u);
  EXPECT_EQ(frames[0], independent);
  EXPECT_EQ(frames[1], dependent);
  EXPECT_EQ(frames[2], independent);
  EXPECT_EQ(frames[3], dependent);
  // acmod 7 means five channels and acmod 2 means two, so the reported parameters have to change
  // with each substream.
  EXPECT_EQ(channels, (std::vector<int>{5, 2, 5, 2}));
  EXPECT_EQ(parser.Stream().codec_id, AV_CODEC_ID_EAC3);
}

}  // namespace
