#include "drive/mmc/DiscStructureSenders.h"

#include "drive/mmc/AbstractModePage.h"
#include "drive/scsi/AspiBase.h"

namespace {

bool SendStructure(TAbstractDevice* dev, uint8_t format, uint8_t* list, uint16_t length) {
  if (dev == nullptr) return false;
  uint8_t cdb[16] = {0xBF};
  cdb[7] = format;
  WriteBigEndianWord(cdb + 8, length);
  return dev->FastSendCommand(cdb, TAbstractModePage::kTimeOutMs, true, list, length, nullptr);
}

}  // namespace

TDvdSetTimeStamp::TDvdSetTimeStamp(TAbstractDevice* dev) : FTimeStamp(QDateTime::currentDateTime()), FDev(dev) {}

bool TDvdSetTimeStamp::SendTimeStamp() {
  uint8_t list[22] = {};
  WriteBigEndianWord(list, 18);
  const QDate d = FTimeStamp.date();
  const QTime t = FTimeStamp.time();
  WriteBigEndianLongWord(list + 8, uint32_t(d.year()));
  WriteBigEndianWord(list + 12, uint16_t(d.month()));
  WriteBigEndianWord(list + 14, uint16_t(d.day()));
  WriteBigEndianWord(list + 16, uint16_t(t.hour()));
  WriteBigEndianWord(list + 18, uint16_t(t.minute()));
  WriteBigEndianWord(list + 20, uint16_t(t.second()));
  return SendStructure(FDev, 0x0F, list, sizeof list);
}

void TDvdSetL0Size::SetOptimalL0Size(uint32_t v) {
  v &= ~15u;
  FOptimalL0Size = v < 512000 ? 512000 : v;
}

bool TDvdSetL0Size::SendOptimalL0Size() {
  uint8_t list[12] = {};
  WriteBigEndianWord(list, 10);
  WriteBigEndianLongWord(list + 8, FOptimalL0Size);
  return SendStructure(FDev, 0x20, list, sizeof list);
}
