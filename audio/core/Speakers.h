#pragma once
// The speaker model: a channel is named by its bit number in the WAVEFORMATEXTENSIBLE
// channel mask. Rows 18 to 28 are reserved (no name, mask 0, sort keys 255).

#include <cstdint>

inline constexpr int kSpeakerCount = 31;

enum TSpeaker : uint8_t {
  SPK_FRONT_LEFT = 0,
  SPK_FRONT_RIGHT = 1,
  SPK_FRONT_CENTER = 2,
  SPK_LOW_FREQUENCY = 3,
  SPK_BACK_LEFT = 4,
  SPK_BACK_RIGHT = 5,
  SPK_FRONT_LEFT_OF_CENTER = 6,
  SPK_FRONT_RIGHT_OF_CENTER = 7,
  SPK_BACK_CENTER = 8,
  SPK_SIDE_LEFT = 9,
  SPK_SIDE_RIGHT = 10,
  SPK_TOP_CENTER = 11,
  SPK_TOP_FRONT_LEFT = 12,
  SPK_TOP_FRONT_CENTER = 13,
  SPK_TOP_FRONT_RIGHT = 14,
  SPK_TOP_BACK_LEFT = 15,
  SPK_TOP_BACK_CENTER = 16,
  SPK_TOP_BACK_RIGHT = 17,
  SPK_STEREO_DOWNMIX_LEFT = 29,
  SPK_STEREO_DOWNMIX_RIGHT = 30,
};

struct TSpeakerInfo {
  const char* name;  // empty for reserved rows
  uint32_t mask;
  uint8_t ac3_key;  // sort key of the AC-3 channel order
  uint8_t ogg_key;  // sort key of the Ogg (Vorbis) channel order
};

// The row of a speaker index; indexes outside 0..30 give a reserved row.
const TSpeakerInfo& SpeakerInfo(int speaker);

// Speaker groups of the mixer and the channel-count properties.
bool SpeakerIsFront(int speaker);  // 0 to 2
bool SpeakerIsLfe(int speaker);    // 3
bool SpeakerIsBack(int speaker);   // 4 and 5
bool SpeakerIsSide(int speaker);   // 9 and 10
