// The RealVideo decoder on the virtual modules: the load paths give the Part's lines,
// and RealMedia files that ffmpeg wrote decode through our reader and the wrapper to
// the frames ffmpeg decodes.
#include <gtest/gtest.h>

#include <cstdarg>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "foundation/streams/tests/MemoryStream.h"
#include "media/ff/AvLibraries.h"
#include "media/ff/tests/AvErrorLines.h"
#include "media/ff/AvOwners.h"
#include "media/realmedia/tests/RmTestFiles.h"
#include "media/realvideo/RealVideoDecoder.h"
#include "media/realvideo/RealVideoModules.h"
#include "media/registry/ByteReader.h"
#include "media/registry/tests/DemuxerFrameMd5.h"
#include "platform/modules/VirtualModules.h"

namespace {

using fenwix::test::AvErrorLines;

class RealVideoDecoderTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(LoadAvLibraries(false));
    RegisterRealVideoModules();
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

// RV40 as a RealMedia file carries it: sub-format, version.
AVCodecParameters Rv(AVCodecID id, int extradata_size = 8) {
  static const uint8_t kExtradata[8 + AV_INPUT_BUFFER_PADDING_SIZE] = {0x10, 0x08, 0, 0, 0x40, 0, 0, 0};
  AVCodecParameters par{};
  par.codec_type = AVMEDIA_TYPE_VIDEO;
  par.codec_id = id;
  par.width = 64;
  par.height = 48;
  par.extradata = const_cast<uint8_t*>(kExtradata);
  par.extradata_size = extradata_size;
  return par;
}

}  // namespace

TEST_F(RealVideoDecoderTest, MissingLibrariesExportsAndExtradataFailTheOpenWithTheirLine) {
  const struct {
    const char* hidden;
    AVCodecID id;
    int extradata_size;
    const char* line;
  } cases[] = {
      {"pncrt.dll", AV_CODEC_ID_RV40, 8, "Real video support DLL (Pncrt.dll) not found - load code 126\n"},
      {"drv43260.dll", AV_CODEC_ID_RV40, 8, "Real video support DLL (drv43260.dll) not found - load code 126\n"},
      {"drv33260.dll!RV20toYUV420Transform", AV_CODEC_ID_RV30, 8,
       "Real video support DLL (drv33260.dll) not found - load code 0\n"},
      {"", AV_CODEC_ID_RV40, 7, "RV extradata missing, must be 8 bytes or higher.\n"},
      {"", AV_CODEC_ID_H264, 8, "unknown real video version\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    fenwix::platform::SetHiddenModules(c.hidden);
    AvErrorLines().clear();
    TRealVideoDecoder decoder;
    EXPECT_EQ(decoder.open(Rv(c.id, c.extradata_size), {}), AVERROR(EIO));
    ASSERT_EQ(AvErrorLines().size(), 1u);
    EXPECT_EQ(AvErrorLines()[0], c.line);
    for (const char* file : {"pncrt.dll", "drv23260.dll", "drv33260.dll", "drv43260.dll"})
      EXPECT_EQ(fenwix::platform::ModuleLoadCount(file), 0) << file;
  }
}

TEST_F(RealVideoDecoderTest, APacketWhoseSliceTableExceedsItsDataGivesNoPictureAndIsConsumed) {
  TRealVideoDecoder decoder;
  ASSERT_EQ(decoder.open(Rv(AV_CODEC_ID_RV40), {}), 0);
  EXPECT_EQ(fenwix::platform::ModuleLoadCount("drv43260.dll"), 1);
  EXPECT_EQ(fenwix::platform::ModuleLoadCount("pncrt.dll"), 0);
  TAvPacketPtr packet = MakeAvPacket();
  // Three slices claimed, 20 bytes of data: below six bytes a slice. Then one slice whose
  // offset lies past the data.
  for (const auto& [slices, length, offset] : {std::tuple{3, 20, 0u}, std::tuple{1, 40, 41u}}) {
    ASSERT_EQ(av_new_packet(packet.get(), 1 + 8 * slices + length), 0);
    std::memset(packet->data, 0, size_t(packet->size));
    packet->data[0] = uint8_t(slices - 1);
    packet->data[1] = 1;
    std::memcpy(packet->data + 5, &offset, 4);
    EXPECT_EQ(decoder.send(packet.get()), 0);
    TAvFramePtr frame = MakeAvFrame();
    EXPECT_EQ(decoder.receive(frame.get()), AVERROR(EAGAIN));
    av_packet_unref(packet.get());
  }
  decoder.close();
  EXPECT_EQ(fenwix::platform::ModuleLoadCount("drv43260.dll"), 0);
}

TEST_F(RealVideoDecoderTest, FfmpegWrittenRealMediaDecodesToFfmpegsFrames) {
  for (const char* name : {"rv20_ac3", "rv10_144"}) {
    SCOPED_TRACE(name);
    const auto file = rmtest::RmFixture(name);
    TTestMemoryStream stream(rmtest::ReadBytes(file));
    ByteReader reader(stream);
    TRmDemuxer rm;
    DemuxOutput out;
    ASSERT_EQ(rm.read_header(reader, out), 0);
    int video = -1;
    for (size_t i = 0; i < out.streams.size(); ++i)
      if (out.streams[i].par->codec_type == AVMEDIA_TYPE_VIDEO) video = int(i);
    ASSERT_GE(video, 0);
    TRealVideoDecoder decoder;
    ASSERT_EQ(decoder.open(*out.streams[size_t(video)].par, {}), 0);
    std::vector<std::string> ours;
    TAvPacketPtr packet = MakeAvPacket();
    TAvFramePtr frame = MakeAvFrame();
    while (rm.read_packet(packet.get()) == 0) {
      if (packet->stream_index == video) {
        ASSERT_EQ(decoder.send(packet.get()), 0);
        while (decoder.receive(frame.get()) == 0) {
          ours.push_back(fenwix::test::FrameMd5(*frame, AVMEDIA_TYPE_VIDEO));
          av_frame_unref(frame.get());
        }
      }
      av_packet_unref(packet.get());
    }
    rm.close();
    const auto theirs = fenwix::test::FfmpegFrameMd5s(file, "pcm_s16le");
    EXPECT_EQ(ours, theirs.at(video));
    EXPECT_EQ(ours.size(), 25u);
  }
}
