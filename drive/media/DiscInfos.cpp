#include "drive/media/DiscInfos.h"

namespace {

constexpr TProjectKindSet kCdKinds{0, 1, 4, 5, 6, 7};
constexpr TProjectKindSet kDvdKinds{0, 2, 4, 5, 6, 7};
// Overwrite media take no further session in the multisession sense.
constexpr TProjectKindSet kDvdOverwriteKinds{0, 2, 4, 5, 6};
constexpr TProjectKindSet kBdKinds{0, 3, 5, 6};

constexpr std::array<TDiscInfos, DK_COUNT> kTable{{
    {"No disc", false, 0, 0, MT_NONE, {99}},
    {"ISO", false, 0, 0, MT_NONE, {5}},
    {"CD-RW", false, 737272000, 288000000000, MT_CD, kCdKinds},
    {"CD-R 74", true, 688588800, 266400000000, MT_CD, kCdKinds},
    {"CD-R 80", true, 737272000, 288000000000, MT_CD, kCdKinds},
    {"CD-R 90", true, 838860800, 324000000000, MT_CD, kCdKinds},
    {"CD-R 99", true, 912261120, 356400000000, MT_CD, kCdKinds},
    {"Mini DVD SL", true, 1463386112, 0, MT_DVD, kDvdKinds},
    {"Mini DVD DL", true, 2926772224, 0, MT_DVD, kDvdKinds},
    {"DVD-R SL (DVD-5)", false, 4706074624, 0, MT_DVD, kDvdKinds},
    {"DVD-R DL (DVD-9)", false, 8542420992, 0, MT_DVD, kDvdKinds},
    {"DVD-RW", false, 4706074624, 0, MT_DVD, kDvdKinds},  // a DVD-R SL's size: one layer
    {"DVD+R SL (DVD-5)", true, 4700372992, 0, MT_DVD, kDvdKinds},
    {"DVD+R DL (DVD-9)", true, 8547991552, 0, MT_DVD, kDvdKinds},
    {"DVD+RW", false, 4700372992, 0, MT_DVD, kDvdOverwriteKinds},
    {"DVD+RW DL", false, 8547991552, 0, MT_DVD, kDvdOverwriteKinds},
    {"BD-7.5", true, 7507594445, 0, MT_BD, kBdKinds},
    {"BD-25", true, 25025314816, 0, MT_BD, kBdKinds},
    {"BD-50", true, 50050629632, 0, MT_BD, kBdKinds},
    {"CD-RW 74", false, 688588800, 266400000000, MT_CD, kCdKinds},
    {"DVD-RAM", false, 4580769792, 0, MT_DVD, kDvdOverwriteKinds},
    {"BD-100", false, 100103356416, 0, MT_BD, kBdKinds},
    {"BD-128", false, 128001769472, 0, MT_BD, kBdKinds},
}};

// A CD whose ATIP lead-out starts before 75:00:00 is a 74-minute disc (real ones end
// at 74:12 to 74:43); the longer kinds split halfway between their nominal lengths.
int CdMinutes(int64_t blankSize) {
  const int64_t sectors = blankSize / 2048;
  if (sectors <= 0) return 80;
  if (sectors < int64_t{75} * 60 * 75) return 74;
  if (sectors < int64_t{85} * 60 * 75) return 80;
  return sectors < int64_t{95} * 60 * 75 ? 90 : 99;
}

}  // namespace

const std::array<TDiscInfos, DK_COUNT>& DiscInfosTable() { return kTable; }

TDiscKind DiscKindOfProfile(uint16_t profile, int64_t blankSize, int bdStructure) {
  switch (profile) {
    case PROFILE_CDR:
      switch (CdMinutes(blankSize)) {
        case 74: return DK_CDR74;
        case 80: return DK_CDR80;
        case 90: return DK_CDR90;
        default: return DK_CDR99;
      }
    case PROFILE_CDRW: return CdMinutes(blankSize) == 74 ? DK_CDRW74 : DK_CDRW;
    case PROFILE_DVDR:
      if (blankSize > 2926772224) return DK_DVDR_SL;
      return blankSize > 1468006400 ? DK_MINI_DVD_DL : DK_MINI_DVD_SL;
    case PROFILE_DVDRW_RESTRICTED:
    case PROFILE_DVDRW_SEQUENTIAL: return DK_DVDRW;
    case PROFILE_DVDR_DL_SEQUENTIAL: return DK_DVDR_DL;
    case PROFILE_DVDRAM: return DK_DVDRAM;
    case PROFILE_DVDPLUSRW: return DK_DVDPLUSRW;
    case PROFILE_DVDPLUSR: return blankSize > 0 && blankSize <= 1468006400 ? DK_MINI_DVD_SL : DK_DVDPLUSR_SL;
    case PROFILE_DVDPLUSRW_DL: return DK_DVDPLUSRW_DL;
    case PROFILE_DVDPLUSR_DL: return blankSize > 0 && blankSize <= 2926772224 ? DK_MINI_DVD_DL : DK_DVDPLUSR_DL;
    case PROFILE_BDR_SEQUENTIAL:
    case PROFILE_BDR_RANDOM:
    case PROFILE_BDRE:
      switch (bdStructure) {
        case -1: return DK_NO_DISC;
        case 0x11:
        case 0x12:
        case 0x14: return DK_BD25;
        case 0x21:
        case 0x22:
        case 0x24: return DK_BD50;
        case 0x31:
        case 0x32:
        case 0x34: return DK_BD100;
        case 0x41:
        case 0x42:
        case 0x44: return DK_BD128;
        default: return DK_BD75;
      }
    default: return DK_NO_DISC;
  }
}

bool DiscTakesProject(TDiscKind kind, uint16_t profile, int projectKind) {
  constexpr int kMultisessionProject = 7;
  if (projectKind == kMultisessionProject && profile == PROFILE_BDR_SEQUENTIAL) return true;
  return DiscInfos(kind).ProjectModeCompatible.Contains(projectKind);
}
