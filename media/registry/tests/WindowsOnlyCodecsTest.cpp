// Indeo 5 video and ACELP.net audio (WAVE tag 0x130) were decoded on Windows by other
// vendors' DirectShow filters. Here FFmpeg decodes both itself: its RIFF tables map
// the tags to its own decoders, which the registry lists, so no record of ours is needed.
#include <gtest/gtest.h>

extern "C" {
#include <libavformat/avformat.h>
}

#include "media/ff/AvLibraries.h"
#include "media/registry/AvRegistry.h"

namespace {

TEST(WindowsOnlyCodecs, FFmpegDecodesIndeo5AndAcelpNetItself) {
  ClearAvRegistrations();
  ASSERT_TRUE(ApplyAvRegistrations(true, false)) << AvLoadError().toStdString();
  const AVCodecTag* const video[] = {avformat_get_riff_video_tags(), nullptr};
  const AVCodecTag* const audio[] = {avformat_get_riff_audio_tags(), nullptr};
  const struct {
    AVCodecID id;
    const char* decoder;
  } cases[] = {{av_codec_get_id(video, MKTAG('I', 'V', '5', '0')), "indeo5"}, {av_codec_get_id(audio, 0x130), "sipr"}};
  for (const auto& c : cases) {
    const std::vector<TAvRegistryEntry> decoders = DecodersFor(c.id);
    ASSERT_FALSE(decoders.empty()) << c.decoder;
    ASSERT_NE(decoders.front().codec, nullptr) << c.decoder;
    EXPECT_STREQ(decoders.front().codec->name, c.decoder);
  }
  ClearAvRegistrations();
}

}  // namespace
