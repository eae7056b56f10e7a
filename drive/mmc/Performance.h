#pragma once
// GET PERFORMANCE (ACh, MMC-5 6.8) for performance and write speed descriptors, and
// SET STREAMING (B6h, MMC-5 6.39) with one performance descriptor.

#include "drive/mmc/AbstractModePage.h"

class TGetPerformance : public TAbstractModePage {
 public:
  explicit TGetPerformance(TAbstractDevice* dev) : TAbstractModePage(dev, 808) {}

  bool ReadPage(uint8_t* sense = nullptr) override;
  bool WritePage(uint8_t* = nullptr) override { return false; }
  void ClearPage() override { ZeroBuffer(); }

  uint8_t PerfType = 0;
  uint8_t DataType = 0;  // bits 0-4
  uint32_t StartingLba = 0;

  // From the data length: what the drive has, not what the buffer holds.
  uint32_t DescriptorCount() const { return FDescriptorCount; }
  // End address of descriptor i, 0 past the descriptors the buffer holds.
  uint32_t EndLba(int i) const;

 private:
  uint32_t FDescriptorCount = 0;
};

// Write speed descriptors (type 03h) for the inserted disc.
class TWriteSpeedPerformance : public TAbstractModePage {
 public:
  explicit TWriteSpeedPerformance(TAbstractDevice* dev);

  bool ReadPage(uint8_t* sense = nullptr) override;
  bool WritePage(uint8_t* = nullptr) override { return false; }
  void ClearPage() override { ZeroBuffer(); }

  uint32_t StartingLba() const { return FStartingLba; }
  void SetStartingLba(uint32_t v) { FStartingLba = v; }
  uint32_t DescriptorCount() const { return FDescriptorCount; }
  uint16_t MaxNumberOfDescriptors() const { return FMaxNumberOfDescriptors; }
  // Forgets the read and sizes the buffer to 16 n + 8 bytes.
  void SetMaxNumberOfDescriptors(uint16_t n);
  uint32_t AvailableDescriptorCount() const;
  // Write speed in kB/s of descriptor i, 0 past the available ones.
  uint32_t WriteSpeed(int i) const;

 private:
  uint32_t FStartingLba = 0;
  uint32_t FDescriptorCount = 0;
  uint16_t FMaxNumberOfDescriptors = 0;
};

class TSetStreaming : public TAbstractModePage {
 public:
  // Starts cleared: zero addresses and sizes, both times 1000 ms.
  explicit TSetStreaming(TAbstractDevice* dev);

  bool ReadPage(uint8_t* = nullptr) override { return false; }
  bool WritePage(uint8_t* sense = nullptr) override;
  void ClearPage() override;

  bool Hie() const { return Bit(0, 5); }
  void SetHie(bool v) { SetBits(0, 5, 1, v); }
  uint8_t WRC() const { return Bits(0, 3, 2); }
  void SetWRC(uint8_t v) { SetBits(0, 3, 2, v); }
  bool Rdd() const { return Bit(0, 2); }
  void SetRdd(bool v) { SetBits(0, 2, 1, v); }
  bool Exact() const { return Bit(0, 1); }
  void SetExact(bool v) { SetBits(0, 1, 1, v); }
  bool Mrw() const { return Bit(0, 0); }
  void SetMrw(bool v) { SetBits(0, 0, 1, v); }
  uint32_t StartLba() const { return Long(4); }
  void SetStartLba(uint32_t v) { SetLong(4, v); }
  uint32_t EndLba() const { return Long(8); }
  void SetEndLba(uint32_t v) { SetLong(8, v); }
  uint32_t ReadSize() const { return Long(12); }
  void SetReadSize(uint32_t v) { SetLong(12, v); }
  uint32_t ReadTime() const { return Long(16); }
  void SetReadTime(uint32_t v) { SetLong(16, v); }
  uint32_t WriteSize() const { return Long(20); }
  void SetWriteSize(uint32_t v) { SetLong(20, v); }
  uint32_t WriteTime() const { return Long(24); }
  void SetWriteTime(uint32_t v) { SetLong(24, v); }
};
