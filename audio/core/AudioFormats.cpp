/*
 * Answers size and layout questions about sample formats from a table and from enum ranges.
 */
#include "audio/core/AudioFormats.h"

int AudioSampleSize(AUDIO_DATA_FORMAT format) {
  // Indexed by enumerator, so it must follow the enum's order: AD_PCM24LE is 9 and takes 3 bytes.
  static constexpr uint8_t kSizes[] = {1, 1, 2, 3, 4, 4, 1, 1, 2, 3, 4, 2, 3, 4, 4, 8, 1, 1, 1, 1, 1, 1, 1};
  return format < sizeof kSizes ? kSizes[format] : 0;
}

bool AudioFormatIsPlanar(AUDIO_DATA_FORMAT format) { return format >= AD_LINEAR08 && format <= AD_LINEAR32F; }

bool AudioFormatIsInterleavedPcm(AUDIO_DATA_FORMAT format) { return format >= AD_PCM8S && format <= AD_PCM64F; }
