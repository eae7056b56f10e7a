// The RealAudio decoders' load paths on the virtual modules: a module or an export
// hidden gives the load code and line the decoder logs, and each codec binds its own
// library.
#include <gtest/gtest.h>

#include <cstdarg>
#include <string>
#include <vector>

#include "media/ff/AvLibraries.h"
#include "media/ff/tests/AvErrorLines.h"
#include "media/realaudio/RealAudioDecoder.h"
#include "media/realaudio/RealAudioModules.h"
#include "platform/modules/VirtualModules.h"

namespace {

using fenwix::test::AvErrorLines;

class RealAudioDecoderTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(LoadAvLibraries(false));
    RegisterRealAudioModules();
  }
  void SetUp() override {
    av_log_set_callback(fenwix::test::CaptureAvErrorLines);
    AvErrorLines().clear();
  }
  void TearDown() override {
    fenwix::platform::SetHiddenModules("");
    av_log_set_callback(av_log_default_callback);
  }
};

// Mono COOK as a RealMedia file carries it: version 1.0, 256 samples, 12 sub-bands.
AVCodecParameters Cook() {
  static const uint8_t kExtradata[8 + AV_INPUT_BUFFER_PADDING_SIZE] = {1, 0, 0, 1, 1, 0, 0, 12};
  AVCodecParameters par{};
  par.codec_type = AVMEDIA_TYPE_AUDIO;
  par.codec_id = AV_CODEC_ID_COOK;
  par.sample_rate = 8000;
  par.ch_layout = AVChannelLayout{AV_CHANNEL_ORDER_UNSPEC, 1, {0}, nullptr};
  par.block_align = 64;
  par.extradata = const_cast<uint8_t*>(kExtradata);
  par.extradata_size = 8;
  return par;
}

AVCodecParameters Sipr(int64_t bit_rate) {
  AVCodecParameters par = Cook();
  par.codec_id = AV_CODEC_ID_SIPR;
  par.extradata = nullptr;
  par.extradata_size = 0;
  par.block_align = 19;
  par.bit_rate = bit_rate;
  return par;
}

TEST_F(RealAudioDecoderTest, HiddenModulesAndExportsGiveTheLoadLines) {
  struct TCase {
    const char* hidden;
    AVCodecID id;
    int result;
    const char* line;
  } cases[] = {
      {"", AV_CODEC_ID_COOK, 0, nullptr},
      {"cook3260.dll", AV_CODEC_ID_COOK, -2, "Real audio support DLL (cook3260.dll) not found - load code 126\n"},
      {"cook3260.dll!RADecode", AV_CODEC_ID_COOK, -2,
       "Invalid Real audio support DLL (cook3260.dll)- Some exports are missing\n"},
      // Either opening call will do.
      {"cook3260.dll!RAOpenCodec2", AV_CODEC_ID_COOK, 0, nullptr},
      {"cook3260.dll!RAOpenCodec2;cook3260.dll!RAOpenCodec", AV_CODEC_ID_COOK, -2,
       "Invalid Real audio support DLL (cook3260.dll)- Some exports are missing\n"},
      {"sipr3260.dll", AV_CODEC_ID_SIPR, -2, "Real audio support DLL (sipr3260.dll) not found - load code 126\n"},
      {"sipr3260.dll!RASetFlavor", AV_CODEC_ID_SIPR, -2,
       "Invalid Real audio support DLL (sipr3260.dll)- Some exports are missing\n"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.hidden);
    fenwix::platform::SetHiddenModules(c.hidden);
    AvErrorLines().clear();
    TRealAudioDecoder decoder;
    EXPECT_EQ(decoder.open(c.id == AV_CODEC_ID_COOK ? Cook() : Sipr(8500), {}), c.result);
    if (c.line) {
      EXPECT_EQ(AvErrorLines(), std::vector<std::string>{c.line});
    } else {
      EXPECT_TRUE(AvErrorLines().empty()) << AvErrorLines().front();
    }
    decoder.close();
    EXPECT_EQ(fenwix::platform::ModuleLoadCount("cook3260.dll"), 0);
  }
}

TEST_F(RealAudioDecoderTest, EachCodecBindsItsOwnLibrary) {
  TRealAudioDecoder cook;
  ASSERT_EQ(cook.open(Cook(), {}), 0);
  // With cook3260.dll loaded, SIPR still needs sipr3260.dll.
  fenwix::platform::SetHiddenModules("sipr3260.dll");
  TRealAudioDecoder sipr;
  EXPECT_EQ(sipr.open(Sipr(8500), {}), -2);
  fenwix::platform::SetHiddenModules("");
  ASSERT_EQ(sipr.open(Sipr(8500), {}), 0);
  TRealAudioDecoder cook2;
  ASSERT_EQ(cook2.open(Cook(), {}), 0);
  EXPECT_EQ(fenwix::platform::ModuleLoadCount("cook3260.dll"), 1);  // one binding, shared
  EXPECT_EQ(fenwix::platform::ModuleLoadCount("sipr3260.dll"), 1);
  cook.close();
  EXPECT_EQ(fenwix::platform::ModuleLoadCount("cook3260.dll"), 1);
  cook2.close();
  sipr.close();
  EXPECT_EQ(fenwix::platform::ModuleLoadCount("cook3260.dll"), 0);
  EXPECT_EQ(fenwix::platform::ModuleLoadCount("sipr3260.dll"), 0);
}

TEST_F(RealAudioDecoderTest, SiprFlavorByBitRate) {
  const std::pair<int64_t, int> table[] = {{5752, 2}, {5753, 0},  {7496, 0}, {7497, 1},
                                           {8500, 1}, {12248, 1}, {12249, 3}};
  for (const auto& [rate, flavor] : table) EXPECT_EQ(SiprFlavor(rate), flavor) << rate;
}

TEST_F(RealAudioDecoderTest, WholeBlocksOnlyAreDecoded) {
  TRealAudioDecoder cook;
  ASSERT_EQ(cook.open(Cook(), {}), 0);
  EXPECT_EQ(cook.params().sample_fmt, AV_SAMPLE_FMT_S16);
  // Four blocks and a half of silence-coded bytes. FFmpeg's cook decoder holds back its
  // first two blocks and gives 256 samples for each later one, so the four whole blocks
  // give two blocks' samples, and the half block would give a third.
  std::vector<uint8_t> data(64 * 9 / 2 + AV_INPUT_BUFFER_PADDING_SIZE, 0);
  AVPacket* packet = av_packet_alloc();
  packet->data = data.data();
  packet->size = 64 * 9 / 2;
  ASSERT_EQ(cook.send(packet), 0);
  AVFrame* frame = av_frame_alloc();
  int samples = 0;
  while (cook.receive(frame) == 0) {
    EXPECT_EQ(frame->nb_samples % 256, 0);
    samples += frame->nb_samples;
    av_frame_unref(frame);
  }
  EXPECT_EQ(samples, 2 * 256);
  EXPECT_EQ(cook.send(nullptr), 0);
  EXPECT_EQ(cook.receive(frame), AVERROR_EOF);
  av_frame_free(&frame);
  av_packet_free(&packet);
  cook.close();
}

}  // namespace
