#include "drive/mmc/SessionInfo.h"

TSessionInfo::TSessionInfo(TAbstractDevice* dev) : TAbstractModePage(dev, 12) {}

bool TSessionInfo::ReadPage(uint8_t* sense) {
  Ready();
  ZeroBuffer();
  uint8_t cdb[16] = {0x43, 0, 1};
  WriteBigEndianWord(cdb + 7, FAllocSize);
  FReadOk = SendDataIn(cdb, kTimeOutMs, sense);
  FSize = FReadOk ? Word(0) : 0;
  return FReadOk;
}
