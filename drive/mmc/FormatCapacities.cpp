#include "drive/mmc/FormatCapacities.h"

bool TReadFormatCapacities::ReadPage(uint8_t* sense) {
  Ready();
  ZeroBuffer();
  uint8_t cdb[16] = {0x23};
  WriteBigEndianWord(cdb + 7, FAllocSize);
  FReadOk = SendDataIn(cdb, kTimeOutMs, sense);
  FSize = FReadOk ? uint16_t(Byte(3) + 4) : 0;
  return FReadOk;
}
