#include "drive/mmc/ModePage2A.h"

#include <algorithm>

#include "drive/scsi/CdUtils.h"

namespace {

constexpr float kCdSpeed1x = 176.4f;
constexpr int kSetCdSpeedTimeOutMs = 360000;

}  // namespace

TModePage2A::TModePage2A(TAbstractDevice* dev) : TAbstractModePage(dev) { FPageNum = 0x2A; }

int TModePage2A::WriteSpeedDescriptorCount() const {
  const int held = std::min<int>(int(FSize) + 2, int(Fpage.size()));
  const int room = held > 32 ? (held - 32) / 4 : 0;
  return std::min<int>(Number_Of_Write_Speeds(), room);
}

uint16_t TModePage2A::WriteSpeedDescriptor(int i) const {
  if (i < 0 || i >= WriteSpeedDescriptorCount()) return 0;
  return Word(34 + 4 * size_t(i));
}

std::vector<std::string> TModePage2A::Allowed_Write_speeds_list() {
  std::vector<std::string> list;
  if (Maximum_Write_Speed_Obsolete() == 0) return list;
  const int count = WriteSpeedDescriptorCount();
  if (count > 0) {
    for (int i = 0; i < count; ++i)
      list.push_back(std::to_string(KbpsToSpeedFactor(WriteSpeedDescriptor(i), kCdSpeed1x)) + "x");
    return list;
  }
  // No descriptors: ask for each factor and keep those the drive takes.
  const int top = KbpsToSpeedFactor(Maximum_Write_Speed_Obsolete(), kCdSpeed1x);
  for (int n = 1; n <= top; ++n) {
    uint8_t cdb[16] = {0xBB};
    WriteBigEndianWord(cdb + 2, 0xFFFF);
    WriteBigEndianWord(cdb + 4, uint16_t(SpeedFactorToKbps(n, kCdSpeed1x)));
    FDev->FastSendCommand(cdb, kSetCdSpeedTimeOutMs, false, nullptr, 0, nullptr);
    ReadPage();
    if (KbpsToSpeedFactor(Current_Write_speed(), kCdSpeed1x) == n) list.insert(list.begin(), std::to_string(n) + "x");
  }
  return list;
}

std::string TModePage2A::Allowed_Write_speeds() {
  if (Maximum_Write_Speed_Obsolete() == 0) return "MAX";
  std::string out;
  for (const std::string& item : Allowed_Write_speeds_list()) {
    if (!out.empty()) out += ",";
    out += item.substr(0, item.size() - 1);
  }
  return out;
}
