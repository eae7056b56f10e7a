// The choice between two streams of one kind.

#include <gtest/gtest.h>

#include "media/model/InputStream.h"

namespace {

// Cases fill the fields by position, so their order here is part of the table: {A,
// AV_CODEC_ID_AC3, 0, 0, 448000, 6, 48000} means bit rate 448000, 6 channels and 48000 Hz. Fields
// left out keep their defaults.
struct Facts {
  AVMediaType type;
  AVCodecID codec = AV_CODEC_ID_NONE;
  int width = 0, height = 0, bitrate = 0, channels = 0, rate = 0;
  AVPixelFormat pix = AV_PIX_FMT_NONE;
};

// Builds a stream that belongs to no collection; the caller owns it. Defaults are set as well, so
// equal Facts give streams alike in all these properties.
std::unique_ptr<Tinput_stream> Make(const Facts& f) {
  auto s = std::make_unique<Tinput_stream>();
  s->Setst_stream_type(f.type);
  s->Setst_codec_id(f.codec);
  s->SetWidth(f.width);
  s->SetHeight(f.height);
  s->SetBitrate(f.bitrate);
  s->SetChannels(f.channels);
  s->SetSampleRate(f.rate);
  s->Setpix_fmt(f.pix);
  return s;
}

constexpr AVMediaType V = AVMEDIA_TYPE_VIDEO;
constexpr AVMediaType A = AVMEDIA_TYPE_AUDIO;

}  // namespace

TEST(BetterStream, Table) {
  struct Case {
    const char* what;
    Facts self, other;
    bool better;
  };
  // Area decides the first rows: 1280 x 720 is 921600 against 414720 for 720 x 576. For an MPEG-1
  // stream the pixel format counts instead: 352 x 288 in 4:2:2 does not beat a smaller MPEG-2
  // picture, while 176 x 144 in 4:2:0 beats a larger one in 4:2:2. Several pairs appear both ways
  // round, since a single true case would also pass if the answer were constant.
  const Case cases[] = {
      {"720p beats PAL", {V, AV_CODEC_ID_H264, 1280, 720}, {V, AV_CODEC_ID_H264, 720, 576}, true},
      {"PAL loses to 720p", {V, AV_CODEC_ID_H264, 720, 576}, {V, AV_CODEC_ID_H264, 1280, 720}, false},
      {"same area, higher bit rate",
       {V, AV_CODEC_ID_MPEG2VIDEO, 720, 576, 8000},
       {V, AV_CODEC_ID_MPEG2VIDEO, 720, 576, 6000},
       true},
      {"same area, lower bit rate",
       {V, AV_CODEC_ID_MPEG2VIDEO, 720, 576, 6000},
       {V, AV_CODEC_ID_MPEG2VIDEO, 720, 576, 8000},
       false},
      {"equal video", {V, AV_CODEC_ID_MPEG2VIDEO, 720, 576, 6000}, {V, AV_CODEC_ID_MPEG2VIDEO, 720, 576, 6000}, false},
      {"MPEG-1 ignores size",
       {V, AV_CODEC_ID_MPEG1VIDEO, 352, 288, 0, 0, 0, AV_PIX_FMT_YUV422P},
       {V, AV_CODEC_ID_MPEG2VIDEO, 176, 144, 0, 0, 0, AV_PIX_FMT_YUV420P},
       false},
      {"MPEG-1 in 4:2:0 beats another format",
       {V, AV_CODEC_ID_MPEG1VIDEO, 176, 144, 0, 0, 0, AV_PIX_FMT_YUV420P},
       {V, AV_CODEC_ID_MPEG2VIDEO, 720, 576, 0, 0, 0, AV_PIX_FMT_YUV422P},
       true},
      {"MPEG-1 against the same format",
       {V, AV_CODEC_ID_MPEG1VIDEO, 352, 288, 0, 0, 0, AV_PIX_FMT_YUV420P},
       {V, AV_CODEC_ID_MPEG1VIDEO, 176, 144, 0, 0, 0, AV_PIX_FMT_YUV420P},
       false},
      {"5.1 beats stereo",
       {A, AV_CODEC_ID_AC3, 0, 0, 448000, 6, 48000},
       {A, AV_CODEC_ID_AC3, 0, 0, 448000, 2, 48000},
       true},
      {"stereo loses to 5.1",
       {A, AV_CODEC_ID_AC3, 0, 0, 448000, 2, 48000},
       {A, AV_CODEC_ID_AC3, 0, 0, 448000, 6, 48000},
       false},
      {"48 kHz beats 44.1 kHz",
       {A, AV_CODEC_ID_MP2, 0, 0, 192000, 2, 48000},
       {A, AV_CODEC_ID_MP2, 0, 0, 192000, 2, 44100},
       true},
      {"higher bit rate alone",
       {A, AV_CODEC_ID_MP2, 0, 0, 256000, 2, 48000},
       {A, AV_CODEC_ID_MP2, 0, 0, 192000, 2, 48000},
       true},
      {"equal audio",
       {A, AV_CODEC_ID_MP2, 0, 0, 192000, 2, 48000},
       {A, AV_CODEC_ID_MP2, 0, 0, 192000, 2, 48000},
       false},
      {"video against audio", {V}, {A}, true},
      {"subtitles never", {AVMEDIA_TYPE_SUBTITLE}, {AVMEDIA_TYPE_SUBTITLE}, false},
  };
  for (const Case& c : cases) {
    auto self = Make(c.self);
    auto other = Make(c.other);
    // The label names the failing row, as all cases share this line.
    EXPECT_EQ(self->Better_Than(other.get()), c.better) << c.what;
  }
}

TEST(BetterStream, AnyStreamBeatsNothingAndAPlainStream) {
  Tinput_stream video;
  video.Setst_stream_type(V);
  TBase_stream plain;
  plain.Setst_stream_type(V);
  // A null rival and a plain TBase_stream of the same type both lose to an input stream; the last
  // check fixes the reverse, so the two cannot each claim to be better.
  EXPECT_TRUE(video.Better_Than(nullptr));
  EXPECT_TRUE(video.Better_Than(&plain));
  EXPECT_FALSE(plain.Better_Than(&video));
}
