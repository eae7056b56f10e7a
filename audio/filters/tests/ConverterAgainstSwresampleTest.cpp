// The converter against libswresample's own sample format conversion, for the pairs
// both define alike: every integer format and double to planar float, and planar float
// to 16-bit and to double. (FFmpeg rounds float to 8- and 32-bit, where ours truncates.)
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include "audio/filters/AudioConverterKernels.h"

namespace {

// Both tests and SwrConvert size their buffers from these two. SwrConvert hands over exactly two
// plane pointers, so a higher channel count would need changes there as well.
constexpr int kChannels = 2;
constexpr int kSamples = 1000;

// Converts kSamples stereo frames with FFmpeg: no rate or layout change, no dither.
std::vector<uint8_t> SwrConvert(AVSampleFormat from, AVSampleFormat to, const std::vector<uint8_t>& input) {
  // The layout and the rate are the same on both sides, which leaves the sample format as the only
  // thing libswresample has to change.
  AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
  SwrContext* swr = nullptr;
  EXPECT_EQ(swr_alloc_set_opts2(&swr, &stereo, to, 48000, &stereo, from, 48000, 0, nullptr), 0);
  EXPECT_EQ(swr_init(swr), 0);
  std::vector<uint8_t> output(std::size_t(kSamples) * kChannels * av_get_bytes_per_sample(to));
  // In a planar format the second pointer starts one plane behind the first, for float 1000 * 4 =
  // 4000 bytes. For an interleaved format the distance is 0 and libswresample reads just the first
  // pointer.
  const int fromPlane = av_sample_fmt_is_planar(from) ? kSamples * av_get_bytes_per_sample(from) : 0;
  const int toPlane = av_sample_fmt_is_planar(to) ? kSamples * av_get_bytes_per_sample(to) : 0;
  const uint8_t* in[] = {input.data(), input.data() + fromPlane};
  uint8_t* out[] = {output.data(), output.data() + toPlane};
  // The full count coming back shows that nothing is held inside the context, so no draining call
  // has to follow before it is freed.
  EXPECT_EQ(swr_convert(swr, out, kSamples, in, kSamples), kSamples);
  swr_free(&swr);
  return output;
}

}  // namespace

// Results are compared as bytes, so even a difference in the last bit of a float fails.
TEST(ConverterAgainstSwresampleTest, PcmToFloat) {
  const std::pair<AUDIO_DATA_FORMAT, AVSampleFormat> pairs[] = {{AD_PCM8U, AV_SAMPLE_FMT_U8},
                                                                {AD_PCM16LE, AV_SAMPLE_FMT_S16},
                                                                {AD_PCM32LE, AV_SAMPLE_FMT_S32},
                                                                {AD_PCM32F, AV_SAMPLE_FMT_FLT},
                                                                {AD_PCM64F, AV_SAMPLE_FMT_DBL}};
  // The seed is fixed, so a failure repeats. The draws run on through the loops, so each variant
  // gets new input and needs its own expected output.
  std::mt19937 random(5);
  for (const auto& [ours, theirs] : pairs) {
    for (const TAudioConverterKernels* variant : AudioConverterVariants()) {
      SCOPED_TRACE(testing::Message() << av_get_sample_fmt_name(theirs) << " " << variant->name);
      const int size = AudioSampleSize(ours);
      std::vector<uint8_t> input(std::size_t(kSamples) * kChannels * size);
      // Float sources are drawn as values, because random bytes would also form NaN and
      // infinities. For the integer formats every byte pattern is a valid sample.
      if (ours == AD_PCM64F) {
        std::vector<double> values(std::size_t(kSamples) * kChannels);
        for (double& v : values) v = std::uniform_real_distribution<double>(-1.0, 1.0)(random);
        std::memcpy(input.data(), values.data(), input.size());
      } else if (ours == AD_PCM32F) {
        std::vector<float> values(std::size_t(kSamples) * kChannels);
        for (float& v : values) v = std::uniform_real_distribution<float>(-1.0f, 1.0f)(random);
        std::memcpy(input.data(), values.data(), input.size());
      } else {
        for (auto& b : input) b = uint8_t(random());
      }
      const std::vector<uint8_t> expected = SwrConvert(theirs, AV_SAMPLE_FMT_FLTP, input);
      std::vector<uint8_t> actual(expected.size());
      // A kernel converts one channel per call: it starts at that channel's first sample and steps
      // by a whole frame. For 16-bit stereo the right channel starts at byte 2 and advances by 4,
      // while its output starts at float 1000.
      for (std::ptrdiff_t k = 0; k < kChannels; ++k)
        variant->to_float[ours - AD_PCM8S](input.data() + k * size, kChannels * size,
                                           reinterpret_cast<float*>(actual.data()) + k * kSamples, kSamples);
      EXPECT_EQ(actual, expected);
    }
  }
}

TEST(ConverterAgainstSwresampleTest, FloatToPcm) {
  const std::pair<AUDIO_DATA_FORMAT, AVSampleFormat> pairs[] = {{AD_PCM16LE, AV_SAMPLE_FMT_S16},
                                                                {AD_PCM64F, AV_SAMPLE_FMT_DBL}};
  // Left fills the first 1000 floats and right the last 1000, the plane layout SwrConvert expects.
  std::vector<float> planar(std::size_t(kSamples) * kChannels);
  // A draw of 32769 gives 1.5 / 32768, halfway between the 16-bit values 1 and 2, so the rounding
  // mode alone decides the result.
  std::mt19937 random(9);
  // Beyond full scale too, and ties of the 16-bit grid.
  for (std::size_t i = 0; i < planar.size(); ++i)
    planar[i] = i % 5 == 0 ? (float(int(random() % 65536) - 32768) + 0.5f) / 32768.0f
                           : std::uniform_real_distribution<float>(-1.3f, 1.3f)(random);
  std::vector<uint8_t> input(planar.size() * sizeof(float));
  std::memcpy(input.data(), planar.data(), input.size());
  for (const auto& [ours, theirs] : pairs) {
    // The input stays the same here, so one reference per format serves all variants.
    const std::vector<uint8_t> expected = SwrConvert(AV_SAMPLE_FMT_FLTP, theirs, input);
    for (const TAudioConverterKernels* variant : AudioConverterVariants()) {
      SCOPED_TRACE(testing::Message() << av_get_sample_fmt_name(theirs) << " " << variant->name);
      const int size = AudioSampleSize(ours);
      std::vector<uint8_t> actual(expected.size());
      // The reverse of the other test: the source is a packed plane, and the stride now applies to
      // the output, so the two calls interleave their samples.
      for (std::ptrdiff_t k = 0; k < kChannels; ++k)
        variant->from_float[ours - AD_PCM8S](planar.data() + k * kSamples, actual.data() + k * size, kChannels * size,
                                             kSamples);
      EXPECT_EQ(actual, expected);
    }
  }
}
