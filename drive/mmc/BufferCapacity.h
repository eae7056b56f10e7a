#pragma once
// READ BUFFER CAPACITY (5Ch, MMC-5 6.20): the drive's buffer length and free space,
// in bytes or (when the drive answers so) in blocks.

#include "drive/mmc/AbstractModePage.h"

class TReadbufferCapacity : public TAbstractModePage {
 public:
  explicit TReadbufferCapacity(TAbstractDevice* dev) : TAbstractModePage(dev, 12) {}

  // Size is left as it is.
  bool ReadPage(uint8_t* sense = nullptr) override;
  bool WritePage(uint8_t* = nullptr) override { return false; }
  void ClearPage() override { ZeroBuffer(); }

  // Asked for blocks; after a read, whether the reply came in blocks.
  bool SizeInBlock = false;
  uint32_t BufferSize() const { return Long(4); }
  uint32_t AvailableSpace() const { return Long(8); }
};
