// Frames decoded from our AVI reader's packets against ffmpeg's framemd5 of the same
// file: the codec parameters and packets we hand out decode as FFmpeg's own do.
#include <gtest/gtest.h>

#include "mediaio/avi/tests/AviFixtures.h"
#include "media/ff/AvLibraries.h"
#include "mediaio/avi/AviDemuxer.h"
#include "media/registry/tests/DemuxerFrameMd5.h"

namespace {

class AviDecodeTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(LoadAvLibraries(false)); }
};

TEST_F(AviDecodeTest, FramesMatchFfmpegsFramemd5) {
  for (const char* name : {"asp_mp3", "mjpeg_pcm", "h264_ac3", "no_index", "bad_entry"}) {
    SCOPED_TRACE(name);
    const auto file = avitest::AviFixture(name);
    TAviDemuxer avi;
    std::map<int, AVSampleFormat> formats;
    const auto ours = fenwix::test::DemuxedFrameMd5s(avi, file, formats);
    const bool s16 = formats[1] == AV_SAMPLE_FMT_S16;
    const auto theirs = fenwix::test::FfmpegFrameMd5s(file, s16 ? "pcm_s16le" : "pcm_f32le");
    ASSERT_EQ(ours.size(), 2u);
    for (const auto& [stream, md5s] : theirs) {
      SCOPED_TRACE("stream " + std::to_string(stream));
      ASSERT_FALSE(md5s.empty());
      EXPECT_EQ(ours.at(stream), md5s);
    }
  }
}

}  // namespace
