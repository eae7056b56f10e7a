#include "drive/mmc/Performance.h"

#include <algorithm>

bool TGetPerformance::ReadPage(uint8_t* sense) {
  Ready();
  ZeroBuffer();
  uint8_t cdb[16] = {0xAC};
  cdb[1] = DataType & 0x1F;
  WriteBigEndianLongWord(cdb + 2, StartingLba);
  WriteBigEndianWord(cdb + 8, uint16_t((FAllocSize - 8) / 16));
  cdb[10] = PerfType;
  FReadOk = SendDataIn(cdb, kTimeOutMs, sense);
  FSize = FReadOk ? uint16_t(Long(0)) : 0;
  FDescriptorCount = FSize / 16u;
  return FReadOk;
}

uint32_t TGetPerformance::EndLba(int i) const {
  const uint32_t held = FAllocSize >= 8 ? (FAllocSize - 8u) / 16u : 0;
  if (i < 0 || uint32_t(i) >= std::min(FDescriptorCount, held)) return 0;
  return Long(16 + 16 * size_t(i));
}

TWriteSpeedPerformance::TWriteSpeedPerformance(TAbstractDevice* dev) : TAbstractModePage(dev) {
  SetMaxNumberOfDescriptors(50);
}

void TWriteSpeedPerformance::SetMaxNumberOfDescriptors(uint16_t n) {
  FReadOk = false;
  n = std::min<uint16_t>(n, (0xFFFC - 8) / 16);
  FMaxNumberOfDescriptors = n;
  ResizePage(16u * n + 8);
}

bool TWriteSpeedPerformance::ReadPage(uint8_t* sense) {
  Ready();
  ZeroBuffer();
  uint8_t cdb[16] = {0xAC};
  WriteBigEndianLongWord(cdb + 2, FStartingLba);
  WriteBigEndianWord(cdb + 8, FMaxNumberOfDescriptors);
  cdb[10] = 3;
  FReadOk = SendDataIn(cdb, kTimeOutMs, sense);
  FSize = FReadOk ? uint16_t(Long(0)) : 0;
  FDescriptorCount = FSize / 16u;
  return FReadOk;
}

uint32_t TWriteSpeedPerformance::AvailableDescriptorCount() const {
  return std::min<uint32_t>(FDescriptorCount, FMaxNumberOfDescriptors);
}

uint32_t TWriteSpeedPerformance::WriteSpeed(int i) const {
  if (i < 0 || uint32_t(i) >= AvailableDescriptorCount()) return 0;
  return Long(20 + 16 * size_t(i));
}

TSetStreaming::TSetStreaming(TAbstractDevice* dev) : TAbstractModePage(dev, 28) { TSetStreaming::ClearPage(); }

void TSetStreaming::ClearPage() {
  ZeroBuffer();
  SetReadTime(1000);
  SetWriteTime(1000);
}

bool TSetStreaming::WritePage(uint8_t* sense) {
  uint8_t cdb[16] = {0xB6};
  WriteBigEndianWord(cdb + 9, FAllocSize);
  FWriteOk = SendDataOut(cdb, kTimeOutMs, sense);
  return FWriteOk;
}
