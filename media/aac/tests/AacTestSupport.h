#pragma once
// AAC fixtures and what two decoders make of them, for the AAC decoder's tests.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "mediaio/input/tests/MediaFixtures.h"

namespace fenwix::test {

// A 440 Hz tone spread over a layout ("5.1", "7.1") with gains 0.1, 0.2, ... in
// FFmpeg's channel order, so every channel is told apart by its level.
TMediaFixture GainedTone(const char* file, const char* layout, int channels, const char* format);

std::vector<uint8_t> ReadBytes(const std::filesystem::path& file);
// FFmpeg's own aac decoder over the file: interleaved floats in its channel order.
std::vector<float> FfmpegFloats(const std::filesystem::path& file);
// The root mean square of each channel of interleaved samples.
std::vector<double> ChannelLevels(const std::vector<float>& samples, int channels);

}  // namespace fenwix::test
