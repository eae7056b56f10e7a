// The raw video decoder on AVI files made by ffmpeg (through our AVI reader) against
// ffmpeg's framemd5, and its format guesses and refusals.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "foundation/streams/tests/MemoryStream.h"
#include "mediaio/avi/AviDemuxer.h"
#include "media/ff/AvLibraries.h"
#include "media/ff/AvOwners.h"
#include "media/fourcc/FourCC.h"
#include "mediaio/rawvideo/RawVideoDecoder.h"
#include "mediaio/rawvideo/RawVideoFormats.h"
#include "media/registry/ByteReader.h"
#include "media/registry/tests/DemuxerFrameMd5.h"
#include "tests/support/RunTool.h"
#include "tests/support/TestEnvironment.h"

namespace {

class RawVideoDecoderTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(LoadAvLibraries(false)); }
};

std::filesystem::path MakeRaw(const std::string& name, const std::vector<std::string>& codec) {
  static const std::filesystem::path dir = fenwix::test::MakeTempDir("raw-fixtures");
  auto out = dir / (name + ".avi");
  std::vector<std::string> args = {"ffmpeg", "-v",    "error", "-y",
                                   "-f",     "lavfi", "-i",    "testsrc=size=30x22:rate=25",
                                   "-t",     "0.2",   "-c:v",  "rawvideo"};
  args.insert(args.end(), codec.begin(), codec.end());
  args.push_back(out.string());
  EXPECT_EQ(fenwix::test::RunTool(args).code, 0);
  return out;
}

std::vector<std::string> OurMd5s(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  TTestMemoryStream stream(std::string{std::istreambuf_iterator<char>(in), {}});
  ByteReader reader(stream);
  TAviDemuxer avi;
  DemuxOutput out;
  EXPECT_EQ(avi.read_header(reader, out), 0);
  TRawVideoDecoder raw;
  EXPECT_EQ(raw.open(*out.streams.at(0).par, {}), 0);
  std::vector<std::string> md5s;
  TAvPacketPtr packet = MakeAvPacket();
  TAvFramePtr frame = MakeAvFrame();
  while (avi.read_packet(packet.get()) == 0) {
    EXPECT_EQ(raw.send(packet.get()), 0);
    av_packet_unref(packet.get());
    while (raw.receive(frame.get()) == 0) {
      md5s.push_back(fenwix::test::FrameMd5(*frame, AVMEDIA_TYPE_VIDEO));
      av_frame_unref(frame.get());
    }
  }
  return md5s;
}

TEST_F(RawVideoDecoderTest, AviPicturesMatchFfmpegsFramemd5) {
  // Top-down and bottom-up ("TOPD") 24-bit DIBs with a width whose rows are padded,
  // 16-bit RGB555 and I420.
  const std::pair<const char*, std::vector<std::string>> cases[] = {
      {"bgr24", {"-pix_fmt", "bgr24"}},
      {"bgr24_flipped", {"-pix_fmt", "bgr24", "-flipped_raw_rgb", "1"}},
      {"rgb555", {"-pix_fmt", "rgb555le"}},
      {"i420", {"-pix_fmt", "yuv420p"}},
  };
  for (const auto& [name, codec] : cases) {
    SCOPED_TRACE(name);
    const auto file = MakeRaw(name, codec);
    const auto theirs = fenwix::test::FfmpegFrameMd5s(file, "pcm_s16le");
    ASSERT_EQ(theirs.size(), 1u);
    EXPECT_EQ(OurMd5s(file), theirs.at(0));
  }
}

TEST_F(RawVideoDecoderTest, FormatGuesses) {
  EXPECT_EQ(GuessRawPixelFormat(0, 16), AV_PIX_FMT_RGB555LE);
  EXPECT_EQ(GuessRawPixelFormat(0, 8), AV_PIX_FMT_PAL8);
  EXPECT_EQ(GuessRawPixelFormat(MakeFourCC('r', 'a', 'w', ' '), 16), AV_PIX_FMT_BGR555LE);
  EXPECT_EQ(GuessRawPixelFormat(MakeFourCC('r', 'a', 'w', ' '), 24), AV_PIX_FMT_RGB24);
  EXPECT_EQ(GuessRawPixelFormat(MakeFourCC('Y', 'U', 'Y', '2'), 16), AV_PIX_FMT_YUYV422);
  EXPECT_EQ(GuessRawPixelFormat(MakeFourCC('a', 'b', 'c', 'd'), 24), AV_PIX_FMT_YUV420P);
}

TEST_F(RawVideoDecoderTest, ShortPacketsAndFourBitPalettesAreRefused) {
  AVCodecParameters par{};
  par.codec_type = AVMEDIA_TYPE_VIDEO;
  par.codec_id = AV_CODEC_ID_RAWVIDEO;
  par.width = 16;
  par.height = 8;
  par.format = AV_PIX_FMT_BGR24;
  par.bits_per_raw_sample = 24;
  TRawVideoDecoder raw;
  ASSERT_EQ(raw.open(par, {}), 0);
  std::vector<uint8_t> bytes(16 * 3 * 8 - 1 + AV_INPUT_BUFFER_PADDING_SIZE, 0x55);
  AVPacket packet{};
  packet.data = bytes.data();
  packet.size = 16 * 3 * 8 - 1;
  EXPECT_EQ(raw.send(&packet), AVERROR_INVALIDDATA);
  packet.size += 1;
  EXPECT_EQ(raw.send(&packet), 0);

  par.format = AV_PIX_FMT_NONE;
  par.bits_per_raw_sample = 4;
  ASSERT_EQ(raw.open(par, {}), 0);
  EXPECT_EQ(raw.params().pix_fmt, AV_PIX_FMT_PAL8);
  EXPECT_EQ(raw.send(&packet), -1);
  raw.close();
}

}  // namespace
