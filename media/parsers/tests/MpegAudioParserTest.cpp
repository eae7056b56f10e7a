// MPEG audio headers and frames built byte by byte: the size tables, the layer a stream
// is bound to, free-format streams and the frames that cannot be held.
#include <gtest/gtest.h>

#include "media/parsers/MpegAudioParser.h"

namespace {

struct THeaderRow {
  uint8_t b1, b2;
  bool valid;
  uint32_t layer, length, samples, rate;
};

TEST(MpegAudioHeader, SizesAndRejectedFields) {
  const THeaderRow rows[] = {
      {0xFB, 0x90, true, 3, 417, 1152, 44100},  // MPEG-1 layer III, 128 kbit/s
      {0xFB, 0x92, true, 3, 418, 1152, 44100},  // the same, padded
      {0xF3, 0x80, true, 3, 208, 576, 22050},   // MPEG-2 layer III, 64 kbit/s
      {0xE3, 0x88, true, 3, 576, 576, 8000},    // MPEG-2.5 layer III, 64 kbit/s
      {0xFD, 0xC4, true, 2, 768, 1152, 48000},  // MPEG-1 layer II, 256 kbit/s
      {0xFF, 0x90, true, 1, 312, 384, 44100},   // MPEG-1 layer I, 288 kbit/s
      {0xE7, 0x14, false, 0, 0, 0, 0},          // layer I at 12000 Hz
      {0xEB, 0x90, false, 0, 0, 0, 0},          // reserved version
      {0xF9, 0x90, false, 0, 0, 0, 0},          // reserved layer
      {0xFB, 0xF0, false, 0, 0, 0, 0},          // bit-rate index 15
      {0xFB, 0x9C, false, 0, 0, 0, 0},          // sample-rate index 3
  };
  for (const THeaderRow& r : rows) {
    SCOPED_TRACE(testing::Message() << std::hex << int{r.b1} << " " << int{r.b2});
    const uint8_t bytes[4] = {0xFF, r.b1, r.b2, 0x00};
    TMPA_hdr h;
    ASSERT_EQ(DecodeMpaHeader(bytes, h), r.valid);
    if (!r.valid) {
      EXPECT_EQ(h.layer_description, LAYER_INVALID);
      continue;
    }
    EXPECT_EQ(h.layer_number, r.layer);
    EXPECT_EQ(h.frame_length, r.length);
    EXPECT_EQ(h.frame_size, r.samples);
    EXPECT_EQ(h.sample_rate, r.rate);
  }
  const uint8_t emphasis[4] = {0xFF, 0xFB, 0x90, 0x02};
  TMPA_hdr h;
  EXPECT_FALSE(DecodeMpaHeader(emphasis, h));
  const uint8_t layer3[4] = {0xFF, 0xFB, 0x90, 0x00}, layer2[4] = {0xFF, 0xFD, 0xC4, 0x00};
  ASSERT_TRUE(DecodeMpaHeader(layer3, h));
  EXPECT_FALSE(DecodeMpaHeader(layer2, h));  // bound to layer III
  EXPECT_EQ(h.layer_number, 3u);
}

std::vector<uint8_t> Frame(uint8_t b1, uint8_t b2, size_t length) {
  std::vector<uint8_t> f(length, 0);
  f[0] = 0xFF;
  f[1] = b1;
  f[2] = b2;
  return f;
}

void AppendMpeg(std::vector<uint8_t>& to, const std::vector<uint8_t>& bytes) {
  to.insert(to.end(), bytes.begin(), bytes.end());
}

struct TMpegOutput {
  std::vector<int> sizes;
  std::vector<int> used;  // per call that gave a frame: bytes it consumed
};

// Everything in one piece, called again until used up, then flushed.
TMpegOutput ParseMpeg(TMpegAudioParser& parser, const std::vector<uint8_t>& bytes) {
  TMpegOutput o;
  ParsedParams params;
  const uint8_t* out = nullptr;
  int size = 0;
  for (size_t at = 0; at < bytes.size();) {
    const int used = parser.parse(params, &out, &size, bytes.data() + at, static_cast<int>(bytes.size() - at));
    if (size > 0) {
      o.sizes.push_back(size);
      o.used.push_back(used);
      EXPECT_EQ(out[0], 0xFF);
    }
    if (used <= 0) break;
    at += used;
  }
  parser.parse(params, &out, &size, nullptr, 0);
  if (size > 0) o.sizes.push_back(size);
  return o;
}

TEST(MpegAudioParser, GarbageAndForeignLayersAreSkippedOneFramePerCall) {
  std::vector<uint8_t> s = {0x12, 0xFF, 0x00, 0xFF, 0xFB};  // noise, a broken header
  AppendMpeg(s, Frame(0xFB, 0x90, 417));
  AppendMpeg(s, {0xFF, 0xFD, 0xC4, 0x00, 1, 2, 3});  // a layer II header amid layer III
  AppendMpeg(s, Frame(0xFB, 0x92, 418));
  AppendMpeg(s, Frame(0xFB, 0x90, 417));
  TMpegAudioParser parser;
  const TMpegOutput o = ParseMpeg(parser, s);
  EXPECT_EQ(o.sizes, (std::vector<int>{417, 418, 417}));
  EXPECT_EQ(o.used, (std::vector<int>{5 + 417, 7 + 418, 417}));
  EXPECT_EQ(parser.Stream().codec_id, AV_CODEC_ID_MP3);
  EXPECT_EQ(parser.Stream().bit_rate, 128000);
  EXPECT_EQ(parser.Stream().frame_size, 1152);
}

TEST(MpegAudioParser, FixedFramesSetTheCodecByLayer) {
  const struct {
    uint8_t b1, b2;
    size_t length;
    AVCodecID codec;
    int samples;
  } rows[] = {
      {0xFF, 0x90, 312, AV_CODEC_ID_MP1, 384},
      {0xFD, 0xC4, 768, AV_CODEC_ID_MP2, 1152},
      {0xF3, 0x80, 208, AV_CODEC_ID_MP3, 576},
  };
  for (const auto& r : rows) {
    std::vector<uint8_t> s = Frame(r.b1, r.b2, r.length);
    AppendMpeg(s, Frame(r.b1, r.b2, r.length));
    TMpegAudioParser parser;
    EXPECT_EQ(ParseMpeg(parser, s).sizes, (std::vector<int>{int(r.length), int(r.length)}));
    EXPECT_EQ(parser.Stream().codec_id, r.codec);
    EXPECT_EQ(parser.Stream().frame_size, r.samples);
  }
}

// The bit rate of a free-format stream counts the samples a frame of its layer and
// version holds: 384 for layer I, 576 for MPEG-2 layer III, else 1152.
TEST(MpegAudioParser, FreeFormatFramesEndAtTheNextHeaderAndOnFlush) {
  const struct {
    uint8_t b1;
    int length;
    int rate;
    int64_t bit_rate;
  } rows[] = {
      {0xFB, 300, 48000, 300 * 8 * 48000 / 1152},
      {0xFD, 300, 48000, 300 * 8 * 48000 / 1152},
      {0xFF, 400, 48000, 400 * 8 * 48000 / 384},
      {0xF3, 200, 24000, 200 * 8 * 24000 / 576},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(int{r.b1});
    std::vector<uint8_t> s;
    for (int i = 0; i < 4; ++i) AppendMpeg(s, Frame(r.b1, 0x04, r.length));
    TMpegAudioParser parser;
    const TMpegOutput o = ParseMpeg(parser, s);
    EXPECT_EQ(o.sizes, std::vector<int>(4, r.length));
    EXPECT_EQ(o.used.size(), 3u);  // the last only on flush
    EXPECT_EQ(parser.Stream().sample_rate, r.rate);
    EXPECT_EQ(parser.Stream().bit_rate, r.bit_rate);
  }
}

TEST(MpegAudioParser, AFrameLargerThanTheBufferIsDroppedWhole) {
  std::vector<uint8_t> s = Frame(0xFB, 0x04, TMpegAudioParser::kCapacity + 100);
  AppendMpeg(s, Frame(0xFB, 0x04, 300));
  AppendMpeg(s, Frame(0xFB, 0x04, 300));
  TMpegAudioParser parser;
  EXPECT_EQ(ParseMpeg(parser, s).sizes, (std::vector<int>{300, 300}));
}

}  // namespace
