#pragma once
// READ FORMAT CAPACITIES (23h, MMC-5 6.24): the current/maximum capacity descriptor
// and the formattable ones, 8 bytes each from byte 4. Size is byte 3 + 4.

#include "drive/mmc/AbstractModePage.h"

class TReadFormatCapacities : public TAbstractModePage {
 public:
  explicit TReadFormatCapacities(TAbstractDevice* dev) : TAbstractModePage(dev, 2048) {}

  bool ReadPage(uint8_t* sense = nullptr) override;
  bool WritePage(uint8_t* = nullptr) override { return false; }
  void ClearPage() override { ZeroBuffer(); }

  // Descriptors in the list, the current one included.
  int CapacityListLength() const { return Byte(3) / 8; }
  uint32_t CurrentNumberOfBlocks() const { return Long(4); }
  uint8_t CurrentDescriptorType() const { return Bits(8, 0, 2); }
  uint32_t CurrentBlockLength() const { return U24(9); }
  uint32_t NumberOfBlocks(int i) const { return Valid(i) ? Long(4 + 8 * size_t(i)) : 0; }
  // For descriptor 0 these are its reserved bits.
  uint8_t FormatType(int i) const { return Valid(i) ? Byte(8 + 8 * size_t(i)) >> 2 : 0; }
  uint32_t TypeDependentParameter(int i) const { return Valid(i) ? U24(9 + 8 * size_t(i)) : 0; }

 private:
  bool Valid(int i) const { return i >= 0 && i < CapacityListLength(); }
};
