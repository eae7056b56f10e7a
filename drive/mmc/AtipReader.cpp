#include "drive/mmc/AtipReader.h"

#include <algorithm>

namespace {

constexpr int kAtipTimeOutMs = 30000;

}  // namespace

TGenericToc::TGenericToc(TAbstractDevice* dev) : TAbstractModePage(dev, 1028) {}

void TGenericToc::ClearPage() {
  if (!FReadOk) return;
  const size_t end = std::min<size_t>(Fpage.size(), size_t(2) + FSize);
  std::fill(Fpage.begin() + 2, Fpage.begin() + end, uint8_t(0));
  FReadOk = false;
}

bool TATIPReader::ReadPage(uint8_t* sense) {
  ZeroBuffer();
  uint8_t cdb[16] = {0x43, 0, 4};
  WriteBigEndianWord(cdb + 7, FAllocSize);
  FReadOk = SendDataIn(cdb, kAtipTimeOutMs, sense);
  FSize = FReadOk ? Word(0) : 0;
  return FReadOk;
}
