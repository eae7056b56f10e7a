#include "drive/mmc/ProfileTables.h"

#include <array>

namespace {

struct ProfileRow {
  uint16_t profile;
  const char* name;
  e_media_type family;
  int64_t sectors;
  bool rewritable;
  bool dualLayer = false;
};

constexpr std::array<ProfileRow, 37> kProfiles = {{
    {0, "", MT_NONE, 0, false},
    {1, "Hard Disc", MT_UNKNOWN, 0, false},
    {2, "Removable Disc", MT_UNKNOWN, 0, false},
    {3, "MO Erasable", MT_UNKNOWN, 0, false},
    {4, "Optical WORM", MT_UNKNOWN, 0, false},
    {5, "AS-MO", MT_UNKNOWN, 0, false},
    {8, "CD-ROM", MT_CD, 0, false},
    {9, "CD-R", MT_CD, 359843, false},
    {10, "CD-RW", MT_CD, 359843, true},
    {16, "DVD-ROM", MT_DVD, 0, false},
    {17, "DVD-R", MT_DVD, 2297888, false},
    {18, "DVD-RAM", MT_DVD, 2297888, true},
    {19, "DVD-RW", MT_DVD, 2297888, true},
    {20, "DVD-RW Sequential", MT_DVD, 2297888, true},
    {21, "DL DVD-R Sequential", MT_DVD, 4171104, false, true},
    {22, "DL DVD-R Jump Recording", MT_DVD, 4171104, false, true},
    {26, "DVD+RW", MT_DVD, 2295104, true},
    {27, "DVD+R", MT_DVD, 2295104, false},
    {32, "DD CD-ROM", MT_CD, 0, false},
    {33, "DD CD-R", MT_CD, 720000, false},
    {34, "DD CD-RW", MT_CD, 720000, true},
    {42, "DL DVD+RW", MT_DVD, 4173824, true, true},
    {43, "DL DVD+R", MT_DVD, 4173824, false, true},
    {64, "BD-ROM", MT_BD, 0, false},
    {65, "BD-R Sequential", MT_BD, 24307712, false},
    {66, "BD-R Random", MT_BD, 24307712, false},
    {67, "BD-RE", MT_BD, 24438784, true},
    {80, "HD DVD-ROM", MT_HDDVD, 0, false},
    {81, "HD DVD-R", MT_HDDVD, 7324218, false},
    {82, "HD DVD-RAM", MT_HDDVD, 7324218, true},
    {83, "HD DVD-RW", MT_HDDVD, 7324218, false},
    {88, "DL HD DVD-R", MT_HDDVD, 14648436, false, true},
    {90, "DL HD DVD-RW", MT_HDDVD, 14648436, false, true},
    {128, "HD-BURN CD-ROM", MT_CD, 0, false},
    {129, "HD-BURN CD-R", MT_CD, 720000, false},
    {130, "HD-BURN CD-RW", MT_CD, 720000, true},
    {65535, "CUSTOM", MT_UNKNOWN, 0, false},
}};

constexpr ProfileRow kOther = {0, "", MT_UNKNOWN, 0, false};

const ProfileRow& Row(uint16_t profile) {
  for (const ProfileRow& r : kProfiles)
    if (r.profile == profile) return r;
  return kOther;
}

struct TrackSizedRow {
  uint16_t profile;
  int64_t fallbackBytes;
};

constexpr TrackSizedRow kTrackSized[] = {
    {8, 838860800LL},     // CD-ROM
    {16, 9437184000LL},   // DVD-ROM
    {32, 53687091200LL},  // DD CD-ROM
    {64, 53687091200LL},  // BD-ROM
    {65, 53687091200LL},  // BD-R Sequential
    {80, 42949672960LL},  // HD DVD-ROM
    {128, 1677721600LL},  // HD-BURN CD-ROM
};

struct MediumTypeRow {
  uint8_t code;
  const char* name;
};

constexpr MediumTypeRow kMediumTypes[] = {
    {1, "120mm CD-ROM Data only"},
    {2, "120mm CD-ROM Audio only"},
    {3, "120mm CD-ROM Data/Audio combined"},
    {4, "120mm CD-ROM Multisession"},
    {5, "80mm CD-ROM Data only"},
    {6, "80mm CD-ROM Audio only"},
    {7, "80mm CD-ROM Data/Audio combined"},
    {8, "80mm CD-ROM Multisession"},
    {16, "Blank or incomplete CD-R"},
    {17, "120mm CD-R Data only"},
    {18, "120mm CD-R Audio only"},
    {19, "120mm CD-R Data/Audio combined"},
    {20, "120mm CD-R Multisession"},
    {21, "80mm CD-R Data only"},
    {22, "80mm CD-R Audio only"},
    {23, "80mm CD-R Data/Audio combined"},
    {24, "80mm CD-R Multisession"},
    {32, "Blank or incomplete CD-RW"},
    {33, "120mm CD-RW Data only"},
    {34, "120mm CD-RW Audio only"},
    {35, "120mm CD-RW Data/Audio combined"},
    {36, "120mm CD-RW Multisession"},
    {37, "80mm CD-RW Data only"},
    {38, "80mm CD-RW Audio only"},
    {39, "80mm CD-RW Data/Audio combined"},
    {40, "80mm CD-RW Multisession"},
    {64, "Blank or incomplete DVD"},
    {65, "120mm DVD"},
    {66, "120mm DVD Dual Layer Parallel Track Path"},
    {67, "120mm DVD Dual Layer Opposite Track Path"},
    {69, "80mm DVD"},
    {70, "80mm DVD Dual Layer Parallel Track Path"},
    {71, "80mm DVD Dual Layer Opposite Track Path"},
    {101, "120mm DVD-RW Single sided"},
    {112, "No Disc"},
    {113, "Door Open"},
};

}  // namespace

std::string GetProfileName(uint16_t profile) { return Row(profile).name; }
e_media_type GetProfileMediaType(uint16_t profile) { return Row(profile).family; }
int64_t GetProfileNominalSectors(uint16_t profile) { return Row(profile).sectors; }
int64_t GetProfileNominalBytes(uint16_t profile) { return Row(profile).sectors * 2048; }
bool IsRewritableProfile(uint16_t profile) { return Row(profile).rewritable; }

bool IsDualLayerProfile(uint16_t profile) { return Row(profile).dualLayer; }

bool IsOverwriteProfile(uint16_t profile) {
  return profile == PROFILE_DVDRAM || IsRestrictedOverwriteProfile(profile) ||
         profile == PROFILE_BDRE;  // DVD-RAM, BD-RE
}

bool IsRestrictedOverwriteProfile(uint16_t profile) {
  return profile == PROFILE_DVDRW_RESTRICTED || profile == PROFILE_DVDPLUSRW;
}

bool IsSingleSessionRewritableProfile(uint16_t profile) {
  return IsRestrictedOverwriteProfile(profile) || profile == PROFILE_DVDRW_SEQUENTIAL ||
         profile == PROFILE_BDRE;  // DVD-RW Sequential, BD-RE
}

int64_t GetProfileTrackSizedFallbackBytes(uint16_t profile) {
  for (const TrackSizedRow& r : kTrackSized)
    if (r.profile == profile) return r.fallbackBytes;
  return 0;
}

float GetMediaTypeRefSpeed(uint8_t mediaType) {
  switch (mediaType % 128) {
    case MT_NONE: return 0.0f;
    case MT_UNKNOWN: return 1352.0f;
    case MT_CD: return 176.4f;
    case MT_DVD: return 1352.5390625f;
    case MT_HDDVD: return 4461.67f;
    case MT_BD: return 6585.6934f;
    default: return 0.0f;
  }
}

std::string GetMediumTypeName(uint8_t mediumType) {
  for (const MediumTypeRow& r : kMediumTypes)
    if (r.code == mediumType) return r.name;
  return "Unknown medium type";
}
