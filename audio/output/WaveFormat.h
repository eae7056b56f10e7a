#pragma once
// The wave format an output opens with, in the fields of WAVEFORMATEX and its
// extensible form, and the translation of the output's speaker request.

#include <cstdint>

constexpr uint16_t WAVE_FORMAT_PCM = 1;
constexpr uint16_t WAVE_FORMAT_IEEE_FLOAT = 3;
constexpr uint16_t WAVE_FORMAT_DOLBY_AC3_SPDIF = 0x92;
constexpr uint16_t WAVE_FORMAT_EXTENSIBLE = 0xFFFE;

struct TWaveFormat {
  uint16_t wFormatTag = WAVE_FORMAT_PCM;
  uint16_t nChannels = 0;
  uint32_t nSamplesPerSec = 0;
  uint32_t nAvgBytesPerSec = 0;
  uint16_t nBlockAlign = 0;
  uint16_t wBitsPerSample = 0;
  uint16_t cbSize = 0;
  // The extensible part, valid when cbSize is 22.
  uint16_t wValidBitsPerSample = 0;
  uint32_t dwChannelMask = 0;
  bool SubFormatIsFloat = false;
};

// The output's own speaker bits translated into the WAVEFORMATEXTENSIBLE mask; other
// bits are ignored (0x1377 gives 0x63F).
uint32_t TranslateSpeakerRequest(uint32_t request);

// The format of open: plain PCM or float for mono and stereo integer samples, the
// extensible form for more channels or float.
TWaveFormat MakeWaveFormat(int samplerate, int nchannels, int bitspersample, uint32_t channel_mask, bool is_float);
