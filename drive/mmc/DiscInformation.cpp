#include "drive/mmc/DiscInformation.h"

#include <algorithm>

#include "drive/scsi/CdUtils.h"

namespace {

int32_t Hmsf(uint8_t h, uint8_t m, uint8_t s, uint8_t f) {
  return int32_t(h) * 270000 + int32_t(m) * 4500 + int32_t(s) * 75 + f;
}

}  // namespace

TDiscInformation::TDiscInformation(TAbstractDevice* dev) : TAbstractModePage(dev, 64) {}

bool TDiscInformation::ReadPage(uint8_t* sense) {
  FReadOk = false;
  FSize = 0;
  uint32_t length = FAllocSize;
  for (bool grown = false;;) {
    for (int attempt = 0; attempt <= FRetryMax && !FReadOk; ++attempt) {
      ZeroBuffer();
      uint8_t cdb[16] = {0x51};
      WriteBigEndianWord(cdb + 7, uint16_t(length));
      FReadOk = SendDataIn(cdb, kTimeOutMs, sense, length);
      if (!FReadOk && !Ready()) break;
    }
    if (!FReadOk) break;
    FSize = uint16_t(std::min<uint32_t>(uint32_t(Word(0)) + 2, 0xFFFF));
    if (FSize <= FAllocSize || grown) break;
    // The reply is longer than the buffer: grow it and ask again for all of it.
    grown = true;
    length = FSize;
    FReadOk = false;
    if (!ResizePage(length)) break;
  }
  if (!FReadOk) FSize = 0;
  return FReadOk && FSize != 0;
}

void TDiscInformation::ClearPage() {
  if (!FReadOk) return;
  const size_t end = std::min<size_t>(Fpage.size(), FSize);
  if (end > 2) std::fill(Fpage.begin() + 2, Fpage.begin() + end, uint8_t(0));
}

int32_t TDiscInformation::LastSessionLeadInStartLBA() const {
  if (Byte(16) != 0) return Hmsf(Byte(16), Byte(17), Byte(18), Byte(19));
  const uint8_t msf[3] = {Byte(17), Byte(18), Byte(19)};
  return MsfToFrames(msf);
}

int32_t TDiscInformation::LastPossibleLeadOutStartLBA() const {
  if (Byte(20) == 0) {
    const uint8_t msf[3] = {Byte(21), Byte(22), Byte(23)};
    return MsfToFrames(msf);
  }
  if (Long(20) == 0xFFFFFFFF) return -1;
  return Hmsf(Byte(20), Byte(21), Byte(22), Byte(23));
}

std::string TDiscInformation::DiscBarCode() const {
  if (!DiscBarCode_Valid()) return {};
  std::string out;
  for (size_t i = 24; i <= 31; ++i)
    if (Byte(i) != 0) out += char(Byte(i));
  return out;
}
