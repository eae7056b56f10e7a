#include "drive/mmc/TrackInformation.h"

#include <algorithm>

TTrackInformation::TTrackInformation(TAbstractDevice* dev) : TAbstractModePage(dev, 48) {}

bool TTrackInformation::ReadPage(uint8_t* sense) {
  Ready();
  ZeroBuffer();
  uint8_t cdb[16] = {0x52};
  cdb[1] = uint8_t((AddressOrNumberType & 3) | (Open ? 0x08 : 0));
  WriteBigEndianLongWord(cdb + 2, LBAOrTrackNumber);
  WriteBigEndianWord(cdb + 7, FAllocSize);
  FReadOk = SendDataIn(cdb, kTimeOutMs, sense);
  FSize = FReadOk ? Word(0) : 0;
  if (FReadOk) {
    const size_t end = std::min<size_t>(size_t(FSize) + 2, Fpage.size());
    std::fill(Fpage.begin() + end, Fpage.end(), uint8_t(0));
  }
  return FReadOk;
}
