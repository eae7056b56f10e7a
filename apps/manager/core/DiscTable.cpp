#include "apps/manager/core/DiscTable.h"

#include <algorithm>

namespace {

const std::vector<int> kCdKinds{0, 1, 4, 5, 6, 7};
const std::vector<int> kDvdKinds{0, 2, 4, 5, 6, 7};
const std::vector<int> kDvdRwKinds{0, 2, 4, 5, 6};
const std::vector<int> kBdKinds{0, 3, 5, 6};

const std::vector<TDiscInfos> kTable{
    {"No disc", false, 0, 0, {99}},
    {"ISO", false, 0, 0, {5}},
    {"CD-RW", false, 737272000, 288000000000, kCdKinds},
    {"CD-R 74", true, 688588800, 266400000000, kCdKinds},
    {"CD-R 80", true, 737272000, 288000000000, kCdKinds},
    {"CD-R 90", true, 838860800, 324000000000, kCdKinds},
    {"CD-R 99", true, 912261120, 356400000000, kCdKinds},
    {"Mini DVD SL", true, 1463386112, 0, kDvdKinds},
    {"Mini DVD DL", true, 2926772224, 0, kDvdKinds},
    {"DVD-R SL (DVD-5)", false, 4706074624, 0, kDvdKinds},
    {"DVD-R DL (DVD-9)", false, 8542420992, 0, kDvdKinds},
    {"DVD-RW", false, 8547991552, 0, kDvdKinds},
    {"DVD+R SL (DVD-5)", true, 4700372992, 0, kDvdKinds},
    {"DVD+R DL (DVD-9)", true, 8547991552, 0, kDvdKinds},
    {"DVD+RW", false, 4700372992, 0, kDvdRwKinds},
    {"DVD+RW DL", false, 8547991552, 0, kDvdRwKinds},
    {"BD-7.5", true, 7507594445, 0, kBdKinds},
    {"BD-25", true, 25025314816, 0, kBdKinds},
    {"BD-50", true, 50050629632, 0, kBdKinds},
};

}  // namespace

std::span<const TDiscInfos> DiscTable() { return kTable; }

std::vector<int> TargetSizeRows(int kind) {
  std::vector<int> rows;
  for (std::size_t i = 0; i < kTable.size(); ++i) {
    const auto& kinds = kTable[i].ProjectModeCompatible;
    if (kTable[i].ShowInList && std::find(kinds.begin(), kinds.end(), kind) != kinds.end())
      rows.push_back(static_cast<int>(i));
  }
  return rows;
}
