// MLP and TrueHD access units built byte by byte, with their checksum and parity.
#include <gtest/gtest.h>

#include "media/crc/CrcTable.h"
#include "media/parsers/MlpParser.h"

namespace {

// The defaults make a valid TrueHD unit with a major sync. Each of the three fault flags spoils
// one thing and leaves the other checks right, so a test knows which rule rejected the unit. data
// must be even, as sizes are stored in 16-bit words.
struct TUnitSpec {
  bool major = true, truehd = true;
  uint8_t rate_code = 0;
  uint16_t ch8 = 0x0B;
  uint8_t mlp_arrangement = 1;  // 2 channels
  bool bad_checksum = false, bad_parity = false, substream_past_end = false;
  int data = 40;  // bytes of the one substream
};

// One unit with one substream: unit header, major sync, directory, substream bytes.
std::vector<uint8_t> Unit(const TUnitSpec& u) {
  // With the default 40 data bytes a major unit takes 32 + 2 + 40 = 74 bytes and a minor one 4 + 2
  // + 40 = 46, the sizes the tests expect.
  const int header = (u.major ? 32 : 4) + 2;
  const int length = header + u.data;
  std::vector<uint8_t> b(length, 0);
  // The length in words fills 12 bits; the high nibble stays zero until the parity is put there at
  // the end.
  b[0] = static_cast<uint8_t>((length / 2) >> 8);
  b[1] = static_cast<uint8_t>(length / 2);
  if (u.major) {
    b[4] = 0xF8;
    b[5] = 0x72;
    b[6] = 0x6F;
    b[7] = u.truehd ? 0xBA : 0xBB;
    if (u.truehd) {
      b[8] = static_cast<uint8_t>(u.rate_code << 4);
      b[10] = static_cast<uint8_t>(u.ch8 >> 8);
      b[11] = static_cast<uint8_t>(u.ch8);
    } else {
      b[8] = 0x22;  // 24 bits in both groups
      b[9] = static_cast<uint8_t>(u.rate_code << 4 | u.rate_code);
      b[11] = u.mlp_arrangement;
      b[12] = 0xB7;  // the signature, which is no arrangement
    }
    b[18] = 0x01;  // peak 256
    b[20] = 1 << 4;
    TCrcContext crc;
    CrcTableInit(crc, 16, 0x2D, false);
    // The checksum covers bytes 4 to 27, so every field there must be set before this. The result
    // is combined with the two bytes that follow and stored low byte first.
    uint16_t check = static_cast<uint16_t>(CrcUpdate(crc, b.data() + 4, 24, 0)) ^ (b[28] | b[29] << 8);
    if (u.bad_checksum) check ^= 1;
    b[30] = static_cast<uint8_t>(check);
    b[31] = static_cast<uint8_t>(check >> 8);
  }
  // The directory gives the substream's end in words, counted from the end of the directory: 40
  // bytes give 20, and the faulty unit claims 21.
  const int end = u.data + (u.substream_past_end ? 2 : 0);
  b[header - 2] = static_cast<uint8_t>(0x40 | end >> 9);
  b[header - 1] = static_cast<uint8_t>(end >> 1);
  uint8_t x = 0;
  for (int i = 0; i < 4; ++i) x ^= b[i];
  x ^= b[header - 2] ^ b[header - 1];
  // The nibble makes the two halves of the XOR over unit header and directory combine to 0xF. For
  // the default unit x is 0x25 ^ 0x40 ^ 0x14 = 0x71, so the nibble is 7 ^ 1 ^ 0xF = 9. It comes
  // last because it depends on the length and the directory.
  const uint8_t nibble = ((x >> 4) ^ x ^ 0xF) & 0xF;
  b[0] |= static_cast<uint8_t>((u.bad_parity ? nibble ^ 1 : nibble) << 4);
  return b;
}

struct TMlpRun {
  std::vector<int> sizes;
  int used = 0;
};

// Needs no flush, as each unit states its own length. used adds up the bytes of all calls,
// including those that gave no unit.
TMlpRun ParseMlp(TMlpParser& parser, const std::vector<uint8_t>& s, int piece) {
  TMlpRun r;
  ParsedParams params;
  for (size_t at = 0; at < s.size();) {
    const uint8_t* out = nullptr;
    int size = 0;
    const int used =
        parser.parse(params, &out, &size, s.data() + at, static_cast<int>(std::min<size_t>(piece, s.size() - at)));
    if (used <= 0) break;
    at += used;
    r.used += used;
    if (size > 0) r.sizes.push_back(size);
  }
  return r;
}

void AppendMlp(std::vector<uint8_t>& to, const std::vector<uint8_t>& bytes) {
  to.insert(to.end(), bytes.begin(), bytes.end());
}

TEST(MlpParser, MajorSyncPublishesTheStream) {
  const struct {
    const char* what;
    TUnitSpec unit;
    AVCodecID codec;
    int rate, bits, channels, samples;
    AVSampleFormat format;
  } rows[] = {
      {"truehd 0x0B", {}, AV_CODEC_ID_TRUEHD, 48000, 24, 5, 40, AV_SAMPLE_FMT_S32},
      {"truehd 96 kHz", {.rate_code = 1, .ch8 = 0x01}, AV_CODEC_ID_TRUEHD, 96000, 24, 2, 80, AV_SAMPLE_FMT_S32},
      {"mlp 44.1 kHz", {.truehd = false, .rate_code = 8}, AV_CODEC_ID_MLP, 44100, 24, 2, 40, AV_SAMPLE_FMT_S32},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    TMlpParser parser;
    std::vector<uint8_t> s = Unit(r.unit);
    AppendMlp(s, Unit({.major = false}));
    // A new parser for each piece size, so that the first unit always has to be found without
    // earlier state.
    for (int piece : {1, 5, 1000}) {
      TMlpParser p;
      EXPECT_EQ(ParseMlp(p, s, piece).sizes, (std::vector<int>{74, 46})) << piece;
    }
    ParseMlp(parser, s, 1000);
    const TAudioStreamParams& st = parser.Stream();
    EXPECT_EQ(st.codec_id, r.codec);
    EXPECT_EQ(st.sample_rate, r.rate);
    EXPECT_EQ(st.bits_per_raw_sample, r.bits);
    EXPECT_EQ(st.channels, r.channels);
    EXPECT_EQ(st.frame_size, r.samples);
    EXPECT_EQ(st.sample_fmt, r.format);
    // The peak field of 256 counts sixteenths of a bit per sample, rounded: at 48 kHz this is
    // 768000 bit/s.
    EXPECT_EQ(st.bit_rate, (256 * r.rate + 8) >> 4);
  }
}

// A broken unit is never given out: the parser drops it and finds the next major sync.
TEST(MlpParser, BrokenUnitsResetAndResynchronise) {
  const struct {
    const char* what;
    TUnitSpec broken;
  } rows[] = {
      {"checksum", {.bad_checksum = true}},
      {"parity", {.bad_parity = true}},
      {"substream past the end", {.substream_past_end = true}},
      {"minor unit before any major sync", {.major = false}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    std::vector<uint8_t> s = Unit(r.broken);
    AppendMlp(s, Unit({.major = false}));  // no substream count known after a reset
    AppendMlp(s, Unit({}));
    AppendMlp(s, Unit({.major = false}));
    for (int piece : {1, 3, 4096}) {
      TMlpParser parser;
      const TMlpRun run = ParseMlp(parser, s, piece);
      // Only the last two units may come out. The minor unit right behind the broken one is lost
      // too, since it has no major sync to rely on.
      EXPECT_EQ(run.sizes, (std::vector<int>{74, 46})) << piece;
      // Dropped bytes still count as consumed; otherwise a caller would hand them in again without
      // end.
      EXPECT_EQ(run.used, static_cast<int>(s.size())) << piece;
    }
  }
}

}  // namespace
