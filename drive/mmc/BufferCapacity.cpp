#include "drive/mmc/BufferCapacity.h"

bool TReadbufferCapacity::ReadPage(uint8_t* sense) {
  ZeroBuffer();
  uint8_t cdb[16] = {0x5C};
  cdb[1] = SizeInBlock ? 1 : 0;
  WriteBigEndianWord(cdb + 7, 12);
  FReadOk = SendDataIn(cdb, kTimeOutMs, sense);
  if (FReadOk) SizeInBlock = Bit(3, 0);
  return FReadOk;
}
