#pragma once
// READ TOC/PMA/ATIP replies (43h, MMC-5 6.26): the common header and the ATIP form
// (format 4). Size is the reply's data length.

#include "drive/mmc/AbstractModePage.h"

class TGenericToc : public TAbstractModePage {
 public:
  explicit TGenericToc(TAbstractDevice* dev);

  bool WritePage(uint8_t* = nullptr) override { return false; }
  // Zeroes Size bytes from offset 2 and forgets the read.
  void ClearPage() override;

  uint16_t TocDataLength() const { return Word(0); }
  uint8_t FirstCompleteSessionNumber() const { return Byte(2); }
  uint8_t LastCompleteSessionNumber() const { return Byte(3); }
};

class TATIPReader : public TGenericToc {
 public:
  explicit TATIPReader(TAbstractDevice* dev) : TGenericToc(dev) {}

  bool ReadPage(uint8_t* sense = nullptr) override;

  uint8_t ReferenceSpeed() const { return Bits(4, 0, 3); }
  uint8_t IndicativeTargetWritingPower() const { return Bits(4, 4, 3); }
  uint8_t HDBType() const { return Bits(5, 0, 3); }
  bool URU() const { return Bit(5, 6); }
  uint8_t DiscSubtype() const { return Bits(6, 3, 3); }
  bool DiscType() const { return Bit(6, 6); }
  // Plain frame counts M*4500 + S*75 + F: no 150-frame offset, no lead-in wrap.
  int32_t ATIPLeadInStartLBA() const { return Frames(8); }
  int32_t ATIPLastPossibleStartTimeOfLeadOut() const { return Frames(12); }

 private:
  int32_t Frames(size_t at) const { return Byte(at) * 4500 + Byte(at + 1) * 75 + Byte(at + 2); }
};
