#include "audio/output/WaveFormat.h"

#include <array>
#include <utility>

uint32_t TranslateSpeakerRequest(uint32_t request) {
  static constexpr std::array<std::pair<uint32_t, uint32_t>, 8> kBits = {{
      {0x2, 0x1}, {0x4, 0x2}, {0x1, 0x4}, {0x1000, 0x8}, {0x20, 0x10}, {0x40, 0x20}, {0x100, 0x200}, {0x200, 0x400},
  }};
  uint32_t mask = 0;
  for (const auto& [from, to] : kBits)
    if (request & from) mask |= to;
  return mask;
}

TWaveFormat MakeWaveFormat(int samplerate, int nchannels, int bitspersample, uint32_t channel_mask, bool is_float) {
  TWaveFormat f;
  f.wFormatTag = is_float ? WAVE_FORMAT_IEEE_FLOAT : WAVE_FORMAT_PCM;
  f.nChannels = static_cast<uint16_t>(nchannels);
  f.nSamplesPerSec = static_cast<uint32_t>(samplerate);
  f.wBitsPerSample = static_cast<uint16_t>(bitspersample);
  f.nBlockAlign = static_cast<uint16_t>(nchannels * bitspersample / 8);
  f.nAvgBytesPerSec = f.nBlockAlign * f.nSamplesPerSec;
  if (nchannels > 2 || is_float) {
    f.wFormatTag = WAVE_FORMAT_EXTENSIBLE;
    f.cbSize = 22;
    f.wValidBitsPerSample = f.wBitsPerSample;
    f.dwChannelMask = TranslateSpeakerRequest(channel_mask);
    f.SubFormatIsFloat = is_float;
  }
  return f;
}
