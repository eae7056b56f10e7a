#pragma once
// READ TOC format 1, session information (43h, MMC-5 6.26.2.3), LBA addresses.
// Size is the reply's data length.

#include "drive/mmc/AbstractModePage.h"

class TSessionInfo : public TAbstractModePage {
 public:
  explicit TSessionInfo(TAbstractDevice* dev);

  bool ReadPage(uint8_t* sense = nullptr) override;
  bool WritePage(uint8_t* = nullptr) override { return false; }

  uint8_t FirstCompleteSessionNumber() const { return Byte(2); }
  uint8_t LastCompleteSessionNumber() const { return Byte(3); }
  uint8_t Adr() const { return Bits(5, 4, 4); }
  uint8_t Control() const { return Bits(5, 0, 4); }
  uint8_t FirstTrackNumberInLastCompleteSession() const { return Byte(6); }
  uint32_t LbaOfFirstTrackInLastSession() const { return Long(8); }
};
