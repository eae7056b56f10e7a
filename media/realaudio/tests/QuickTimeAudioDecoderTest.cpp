// The QCELP and QDM2 decoders on the sound-converter modules: the load paths give the
// Part's lines, the converter opens with the right format, and only whole input frames
// are converted.
#include <gtest/gtest.h>

#include <cstdarg>
#include <string>
#include <vector>

#include "media/ff/AvLibraries.h"
#include "media/ff/AvOwners.h"
#include "media/realaudio/QuickTimeAudioDecoder.h"
#include "media/realaudio/QuickTimeModules.h"
#include "platform/modules/VirtualModules.h"

namespace {

// The log callback is a plain function with no test object to write to, so the captured lines live
// in a static.
std::vector<std::string>& QtLines() {
  static std::vector<std::string> lines;
  return lines;
}

void QtCapture(void*, int level, const char* format, va_list args) {
  // FFmpeg's level numbers rise as messages matter less, so this keeps errors and anything more
  // severe.
  if (level > AV_LOG_ERROR) return;
  char text[1024];
  vsnprintf(text, sizeof text, format, args);
  // The line break from the format is kept, which is why the expected lines end in one.
  QtLines().push_back(text);
}

class QuickTimeAudioDecoderTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The modules call FFmpeg through the loaded libraries, so loading has to succeed before a
    // test opens a decoder.
    ASSERT_TRUE(LoadAvLibraries(false));
    RegisterQuickTimeModules();
  }
  void SetUp() override {
    av_log_set_callback(QtCapture);
    QtLines().clear();
  }
  // The hidden modules and the log callback outlast a test, so both are put back for the next one.
  void TearDown() override {
    fenwix::platform::SetHiddenModules("");
    av_log_set_callback(av_log_default_callback);
  }
};

// Leaves the codec tag at 0, so the decoder has to settle the input format from the codec id.
AVCodecParameters Qcelp() {
  AVCodecParameters par{};
  par.codec_type = AVMEDIA_TYPE_AUDIO;
  par.codec_id = AV_CODEC_ID_QCELP;
  par.sample_rate = 8000;
  par.ch_layout = AVChannelLayout{AV_CHANNEL_ORDER_UNSPEC, 1, {0}, nullptr};
  return par;
}

// The 'wave' atom's contents as MOV carries them for QDM2: frma, then QDCA with one
// channel at 22050 Hz, 512 samples a packet of 256 bytes.
std::vector<uint8_t> Qdm2Wave() {
  std::vector<uint8_t> w;
  const auto be32 = [&](uint32_t v) {
    // Writes the highest byte first: 512 becomes 00 00 02 00.
    for (int s = 24; s >= 0; s -= 8) w.push_back(uint8_t(v >> s));
  };
  const auto tag = [&](const char* t) { w.insert(w.end(), t, t + 4); };
  be32(12), tag("frma"), tag("QDM2");
  // The size counts itself, the tag and seven fields: 4 + 4 + 28 = 36. The 512 and the last 256
  // are the values the converter reads.
  be32(36), tag("QDCA"), be32(1), be32(1), be32(22050), be32(24000), be32(512), be32(256), be32(256);
  be32(8), be32(0);
  // The padding is allocated here but left out of extradata_size, so the atoms count as 12 + 36 +
  // 8 = 56 bytes.
  w.resize(w.size() + AV_INPUT_BUFFER_PADDING_SIZE);
  return w;
}

// par points into wave without owning it, so the vector must outlive the open call.
AVCodecParameters Qdm2(std::vector<uint8_t>& wave) {
  AVCodecParameters par{};
  par.codec_type = AVMEDIA_TYPE_AUDIO;
  par.codec_id = AV_CODEC_ID_QDM2;
  par.codec_tag = MKTAG('Q', 'D', 'M', '2');
  par.sample_rate = 22050;
  par.ch_layout = AVChannelLayout{AV_CHANNEL_ORDER_UNSPEC, 1, {0}, nullptr};
  par.extradata = wave.data();
  par.extradata_size = int(wave.size() - AV_INPUT_BUFFER_PADDING_SIZE);
  return par;
}

}  // namespace

TEST_F(QuickTimeAudioDecoderTest, HiddenModulesExportsAndSizesGiveTheOpenLines) {
  // Sixteen zero bytes contain no QDCA tag, so the frame sizes cannot be worked out and
  // GetBufferSizes fails.
  std::vector<uint8_t> no_qdca(16 + AV_INPUT_BUFFER_PADDING_SIZE, 0);
  const struct {
    const char* hidden;
    bool qdm2_without_qdca;
    const char* line;
  } cases[] = {
      {"Quicktime.qts", false, "Quicktime support module (QuickTime.qts) not found or invalid - load code 126\n"},
      {"qtmlclient.dll", false, "Quicktime support DLL (qtmlclient.dll) not found or invalid - load code 126\n"},
      {"qtmlclient.dll!SoundConverterBeginConversion", false,
       "Quicktime support DLL (qtmlclient.dll) not found or invalid - load code 0\n"},
      // No input frame size: the open fails rather than dividing by it later.
      {"", true, "QCELP decoder: SoundConverterGetBufferSizes failed, error code: ffffffce\n"},
  };
  // The cases follow the order of opening: first library, second library, a single entry point,
  // then the converter's sizes. The hidden entry point is the last one bound, so by then both
  // libraries are loaded and must be let go.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    fenwix::platform::SetHiddenModules(c.hidden);
    QtLines().clear();
    TQuickTimeAudioDecoder decoder;
    AVCodecParameters par = Qcelp();
    if (c.qdm2_without_qdca) {
      par = Qdm2(no_qdca);
      par.extradata_size = 16;
    }
    EXPECT_EQ(decoder.open(par, {}), AVERROR(ENOENT));
    // Comparing the whole list also proves that a failure logs one line and no more.
    EXPECT_EQ(QtLines(), std::vector<std::string>{c.line});
    // Checked while the decoder still exists, so the failed open itself must have released the
    // libraries.
    EXPECT_EQ(fenwix::platform::ModuleLoadCount("Quicktime.qts"), 0);
    EXPECT_EQ(fenwix::platform::ModuleLoadCount("qtmlclient.dll"), 0);
  }
}

TEST_F(QuickTimeAudioDecoderTest, QcelpWithoutATagOpensAsQclpAndConvertsWholeFramesOnly) {
  TQuickTimeAudioDecoder decoder;
  ASSERT_EQ(decoder.open(Qcelp(), {}), 0);
  EXPECT_EQ(decoder.InputFormat(), FourCc("Qclp"));
  EXPECT_EQ(decoder.InputFrameBytes(), 35u);
  EXPECT_EQ(decoder.params().sample_fmt, AV_SAMPLE_FMT_S16);
  // One and a half full-rate frames (rate byte 4, then 34 bytes): one frame's 160 samples.
  TAvPacketPtr packet = MakeAvPacket();
  // 52 bytes are one 35-byte frame and 17 bytes over.
  ASSERT_EQ(av_new_packet(packet.get(), 52), 0);
  for (int i = 0; i < 52; ++i) packet->data[i] = uint8_t(i * 37 + 11);
  // Overwrites the filler in the first byte with the full-rate code, so the frame is decoded as a
  // 35-byte one.
  packet->data[0] = 4;
  ASSERT_EQ(decoder.send(packet.get()), 0);
  TAvFramePtr frame = MakeAvFrame();
  ASSERT_EQ(decoder.receive(frame.get()), 0);
  EXPECT_EQ(frame->nb_samples, 160);
  EXPECT_EQ(frame->format, AV_SAMPLE_FMT_S16);
  av_frame_unref(frame.get());
  // The 17 bytes over give no second frame, and before draining that reads as a need for more
  // input.
  EXPECT_EQ(decoder.receive(frame.get()), AVERROR(EAGAIN));
  // A null packet begins draining, which turns the empty answer from EAGAIN into end of stream.
  EXPECT_EQ(decoder.send(nullptr), 0);
  EXPECT_EQ(decoder.receive(frame.get()), AVERROR_EOF);
}

TEST_F(QuickTimeAudioDecoderTest, Qdm2TakesItsFrameSizeFromTheQdcaAtomAndBothShareOneBinding) {
  std::vector<uint8_t> wave = Qdm2Wave();
  TQuickTimeAudioDecoder qdm2, qcelp;
  ASSERT_EQ(qdm2.open(Qdm2(wave), {}), 0) << (QtLines().empty() ? "" : QtLines().front());
  EXPECT_EQ(qdm2.InputFormat(), FourCc("QDM2"));
  // The packet size from the atom, not the 35 bytes that QCELP uses.
  EXPECT_EQ(qdm2.InputFrameBytes(), 256u);
  ASSERT_EQ(qcelp.open(Qcelp(), {}), 0);
  // Two open decoders but one load, because the second open finds the first one's binding.
  EXPECT_EQ(fenwix::platform::ModuleLoadCount("qtmlclient.dll"), 1);
  qdm2.close();
  // The QCELP decoder still holds the binding, so closing the other must not unload the library.
  EXPECT_EQ(fenwix::platform::ModuleLoadCount("qtmlclient.dll"), 1);
  qcelp.close();
  // With the last holder gone, both libraries are released.
  EXPECT_EQ(fenwix::platform::ModuleLoadCount("qtmlclient.dll"), 0);
  EXPECT_EQ(fenwix::platform::ModuleLoadCount("Quicktime.qts"), 0);
}
