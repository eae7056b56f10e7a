#pragma once
// Sample formats and channel relations of an audio pin.

#include <cstdint>

enum AUDIO_DATA_FORMAT : uint8_t {
  AD_RAWDATA,
  AD_LINEAR08,
  AD_LINEAR16,
  AD_LINEAR24,
  AD_LINEAR32,
  AD_LINEAR32F,  // the working format of every processing filter, full scale +-1.0
  AD_PCM8S,
  AD_PCM8U,
  AD_PCM16LE,
  AD_PCM24LE,
  AD_PCM32LE,
  AD_PCM16BE,
  AD_PCM24BE,
  AD_PCM32BE,
  AD_PCM32F,
  AD_PCM64F,
  AD_PES,
  AD_SPDIF,
  AD_MPA,
  AD_AC3,
  AD_DTS,
  AD_AAC,
  AD_OGG,
};

// Whether a stereo pair carries a matrix-encoded surround signal.
enum CHANNEL_RELATION : uint8_t { CHR_NONE, CHR_DOLBY, CHR_DOLBY2, CHR_SUMDIFF };

// Bytes per sample; 0 for a value outside the table.
int AudioSampleSize(AUDIO_DATA_FORMAT format);
// Formats 1 to 5 keep one buffer per channel; all others interleave frames.
bool AudioFormatIsPlanar(AUDIO_DATA_FORMAT format);
// The interleaved PCM formats, AD_PCM8S to AD_PCM64F.
bool AudioFormatIsInterleavedPcm(AUDIO_DATA_FORMAT format);
