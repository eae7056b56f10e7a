/*
 * Describes gained-tone fixtures and measures decoded audio, so that a channel can be known by its
 * root mean square level whichever decoder gave the samples.
 */
#include "media/aac/tests/AacTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#include "tests/support/RunTool.h"

namespace fenwix::test {

TMediaFixture GainedTone(const char* file, const char* layout, int channels, const char* format) {
  std::string pan = std::string("pan=") + layout;
  // For two channels the filter ends in |c0=0.1*c0|c1=0.2*c0. The gain is written as text after
  // "0.", so the levels differ for up to nine channels.
  for (int c = 0; c < channels; ++c) pan += "|c" + std::to_string(c) + "=0." + std::to_string(c + 1) + "*c0";
  return {file, {"-af", pan, "-ac", std::to_string(channels), "-c:a", "aac", "-b:a", "384k", "-f", format}};
}

std::vector<uint8_t> ReadBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<float> FfmpegFloats(const std::filesystem::path& file) {
  // Placed before -i, -c:a picks the decoder of the input, not an encoder.
  const auto r = RunTool({"ffmpeg", "-v", "error", "-c:a", "aac", "-i", file.string(), "-f", "f32le", "-"});
  EXPECT_EQ(r.code, 0) << r.err;
  std::vector<float> out(r.out.size() / sizeof(float));
  std::memcpy(out.data(), r.out.data(), out.size() * sizeof(float));
  return out;
}

std::vector<double> ChannelLevels(const std::vector<float>& samples, int channels) {
  std::vector<double> sum(static_cast<size_t>(channels), 0.0);
  const size_t frames = samples.size() / static_cast<size_t>(channels);
  // Samples of an incomplete last frame are left out; no frames at all give 0 instead of a
  // division by zero.
  for (size_t i = 0; i < frames * static_cast<size_t>(channels); ++i)
    sum[i % channels] += double(samples[i]) * samples[i];
  for (double& s : sum) s = frames ? std::sqrt(s / double(frames)) : 0.0;
  return sum;
}

}  // namespace fenwix::test
