// DTS core frames in the four packings and DTS-HD substreams, built bit by bit.
#include <gtest/gtest.h>

#include "media/crc/BitReader.h"
#include "media/crc/BitWriter.h"
#include "media/parsers/DtsParser.h"

namespace {

struct TCoreSpec {
  uint32_t short_count = 31, fsize = 1023, amode = 9, lff = 2;
};

// A 16-bit big-endian core frame of fsize + 1 bytes: 48 kHz, 768 kbit/s, 16 blocks.
std::vector<uint8_t> Core(const TCoreSpec& c) {
  std::vector<uint8_t> f(c.fsize + 1, 0);
  TBitWriter w(f.data(), f.size() * 8);
  w.PutBits(0x7FFE8001, 32);
  w.PutBits(1, 1);  // normal frame
  w.PutBits(c.short_count, 5);
  w.PutBits(0, 1);   // no CRC
  w.PutBits(15, 7);  // 16 blocks
  w.PutBits(c.fsize, 14);
  w.PutBits(c.amode, 6);
  w.PutBits(13, 4);  // 48 kHz
  w.PutBits(15, 5);  // 768 kbit/s
  w.PutBits(0, 10);
  w.PutBits(c.lff, 2);
  return f;
}

// The same bits in another packing: bytes swapped, or 14 bits in every 16-bit word.
std::vector<uint8_t> Repacked(const std::vector<uint8_t>& be16, EDtsPacking packing) {
  std::vector<uint8_t> out;
  if (packing == EDtsPacking::Le16) {
    out = be16;
    for (size_t i = 0; i + 1 < out.size(); i += 2) std::swap(out[i], out[i + 1]);
    return out;
  }
  const size_t words = be16.size() * 8 / 14;
  TBitReader r(be16.data(), be16.size() * 8);
  for (size_t i = 0; i < words; ++i) {
    uint32_t v = r.GetBits(14);
    if (v & 0x2000) v |= 0xC000;  // the top bits repeat the sign, as in the sync 0x1FFF 0xE800
    const uint8_t hi = static_cast<uint8_t>(v >> 8), lo = static_cast<uint8_t>(v);
    out.push_back(packing == EDtsPacking::Be14 ? hi : lo);
    out.push_back(packing == EDtsPacking::Be14 ? lo : hi);
  }
  return out;
}

// A DTS-HD substream header of size bytes (wide size fields).
std::vector<uint8_t> Substream(size_t size) {
  std::vector<uint8_t> f(size, 0);
  TBitWriter w(f.data(), std::min<size_t>(size, 64) * 8);
  w.PutBits(0x64582025, 32);
  w.PutBits(0, 8);
  w.PutBits(0, 2);
  w.PutBits(1, 1);
  w.PutBits(15, 12);
  w.PutBits(static_cast<uint32_t>(size - 1), 20);
  return f;
}

void AppendDts(std::vector<uint8_t>& to, const std::vector<uint8_t>& bytes) {
  to.insert(to.end(), bytes.begin(), bytes.end());
}

struct TDtsRun {
  std::vector<std::vector<uint8_t>> frames;
  size_t used = 0;
};

TDtsRun ParseDts(TDtsParser& parser, const std::vector<uint8_t>& s, size_t piece) {
  TDtsRun r;
  ParsedParams params;
  while (r.used < s.size()) {
    const uint8_t* out = nullptr;
    int size = 0;
    const int n = static_cast<int>(std::min(piece, s.size() - r.used));
    const int used = parser.parse(params, &out, &size, s.data() + r.used, n);
    EXPECT_GT(used, 0);
    if (used <= 0) break;
    r.used += used;
    if (size > 0) r.frames.emplace_back(out, out + size);
  }
  return r;
}

TEST(DtsParser, FindsFramesInEveryPackingUnchanged) {
  const std::vector<uint8_t> be16 = Core({.fsize = 2047});
  const struct {
    EDtsPacking packing;
    size_t size;
  } rows[] = {
      {EDtsPacking::Be16, 2048}, {EDtsPacking::Le16, 2048}, {EDtsPacking::Be14, 2340}, {EDtsPacking::Le14, 2340}};
  for (const auto& r : rows) {
    SCOPED_TRACE(static_cast<int>(r.packing));
    const std::vector<uint8_t> frame = r.packing == EDtsPacking::Be16 ? be16 : Repacked(be16, r.packing);
    ASSERT_EQ(frame.size(), r.size);
    std::vector<uint8_t> s = {0x7F, 0xFE, 0x80, 0x01, 5, 6, 7};  // a sync with no header after it
    AppendDts(s, frame);
    AppendDts(s, frame);
    for (size_t piece : {size_t{1}, size_t{17}, size_t{2000}, size_t{65536}}) {
      TDtsParser parser;
      const TDtsRun run = ParseDts(parser, s, piece);
      ASSERT_EQ(run.frames.size(), 2u) << piece;
      EXPECT_EQ(run.frames[0], frame);
      EXPECT_EQ(run.frames[1], frame);
      const TAudioStreamParams& st = parser.Stream();
      EXPECT_EQ(st.sample_rate, 48000);
      EXPECT_EQ(st.bit_rate, 768000);
      EXPECT_EQ(st.frame_size, 512);
      EXPECT_EQ(st.channels, 6);
      EXPECT_EQ(st.channel_layout, 0x60Fu);
    }
  }
}

TEST(DtsParser, RejectsDeficitSamplesAndReservedModes) {
  for (const TCoreSpec& bad : {TCoreSpec{.short_count = 30}, TCoreSpec{.amode = 16}}) {
    TDtsHeader h;
    const std::vector<uint8_t> f = Core(bad);
    EXPECT_FALSE(ParseDtsHeader(f.data(), f.size(), h));
  }
  TDtsHeader h;
  const std::vector<uint8_t> plain = Core({.amode = 2, .lff = 0});
  ASSERT_TRUE(ParseDtsHeader(plain.data(), plain.size(), h));
  EXPECT_EQ(h.channels, 2);
  EXPECT_EQ(h.channel_layout, 0x3u);
}

// Only core frames come out; substreams, one far larger than the parser holds, are
// passed over and the parser keeps consuming.
TEST(DtsParser, DtsHdSubstreamsAreConsumedSilently) {
  const std::vector<uint8_t> core = Core({});
  std::vector<uint8_t> s;
  // A substream shorter than its own header is noise.
  for (size_t sub : {size_t{17}, size_t{3000}, size_t{100000}, size_t{500}}) {
    AppendDts(s, core);
    AppendDts(s, Substream(sub));
  }
  for (size_t piece : {size_t{1}, size_t{700}, size_t{65536}}) {
    TDtsParser parser;
    const TDtsRun run = ParseDts(parser, s, piece);
    EXPECT_EQ(run.used, s.size()) << piece;
    EXPECT_EQ(run.frames, std::vector<std::vector<uint8_t>>(4, core)) << piece;
  }
}

}  // namespace
