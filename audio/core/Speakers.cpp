#include "audio/core/Speakers.h"

namespace {

constexpr TSpeakerInfo kReserved{"", 0, 255, 255};

constexpr TSpeakerInfo kSpeakers[kSpeakerCount] = {
    {"front left", 0x1, 1, 1},
    {"front right", 0x2, 2, 3},
    {"front center", 0x4, 3, 2},
    {"low frequency", 0x8, 4, 6},
    {"back left", 0x10, 7, 7},
    {"back right", 0x20, 9, 9},
    {"front left of center", 0x40, 10, 10},
    {"front right of center", 0x80, 11, 11},
    {"back center", 0x100, 8, 8},
    {"side left", 0x200, 5, 4},
    {"side right", 0x400, 6, 5},
    {"top center", 0x800, 15, 12},
    {"top front left", 0x1000, 12, 13},
    {"top front center", 0x2000, 14, 15},
    {"top front right", 0x4000, 13, 14},
    {"top back left", 0x8000, 16, 16},
    {"top back center", 0x10000, 18, 18},
    {"top back right", 0x20000, 17, 17},
    kReserved,
    kReserved,
    kReserved,
    kReserved,
    kReserved,
    kReserved,
    kReserved,
    kReserved,
    kReserved,
    kReserved,
    kReserved,
    {"stereo downmix left", 0x20000000, 19, 19},
    {"stereo downmix right", 0x40000000, 20, 20},
};

}  // namespace

const TSpeakerInfo& SpeakerInfo(int speaker) {
  return speaker >= 0 && speaker < kSpeakerCount ? kSpeakers[speaker] : kReserved;
}

bool SpeakerIsFront(int speaker) { return speaker >= SPK_FRONT_LEFT && speaker <= SPK_FRONT_CENTER; }
bool SpeakerIsLfe(int speaker) { return speaker == SPK_LOW_FREQUENCY; }
bool SpeakerIsBack(int speaker) { return speaker == SPK_BACK_LEFT || speaker == SPK_BACK_RIGHT; }
bool SpeakerIsSide(int speaker) { return speaker == SPK_SIDE_LEFT || speaker == SPK_SIDE_RIGHT; }
