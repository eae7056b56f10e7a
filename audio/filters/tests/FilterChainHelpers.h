#pragma once
// Small chains for the filter tests: stages by class name, the output collected.

#include <cstring>
#include <vector>

#include "audio/core/AudioProcessorChain.h"

// Collects every posted block of a pin as bytes (planar: channel 0 only) and takes it.
struct TCollectedOutput {
  std::vector<uint8_t> bytes;
  std::vector<int32_t> blocks;
  void Attach(TAudioIO& pin) {
    pin.PostData = [this](TAudioSender, TAudioIO& src) {
      blocks.push_back(src.sample_count());
      const std::size_t length =
          std::size_t(src.sample_count()) * (src.planar() ? src.sample_size() : src.one_sample_bytesize());
      const uint8_t* p = src.planar() ? src.channel(0).sample_buffer : src.interleaved_audio_data();
      bytes.insert(bytes.end(), p, p + length);
      src.SetConsumedSamples(src.sample_count());
    };
  }
};

// Describes a pin: format, speakers.
inline void Describe(TAudioIO& pin, AUDIO_DATA_FORMAT format, uint32_t mask, int32_t rate = 48000) {
  pin.set_format(format);
  pin.set_mask(mask);
  pin.sample_rate = rate;
}

// Pushes frames in blocks of the given size (the last one shorter); planar input is
// not supported here.
inline void PushInBlocks(TAudioProcessorChain& chain, const std::vector<uint8_t>& frames, int32_t frameBytes,
                         int32_t block) {
  const int32_t total = int32_t(frames.size() / frameBytes);
  for (int32_t p = 0; p < total; p += block) {
    const int32_t n = std::min(block, total - p);
    chain.Submit(nullptr, frames.data() + std::size_t(p) * frameBytes, n);
  }
}
