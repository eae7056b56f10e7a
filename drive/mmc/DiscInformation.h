#pragma once
// READ DISC INFORMATION (51h, MMC-5 6.22), standard disc information. Byte 0 of the
// buffer is byte 0 of the reply; Size is the whole reply (data length + 2).

#include <string>

#include "drive/mmc/AbstractModePage.h"
#include "drive/mmc/DiscStatus.h"

class TDiscInformation : public TAbstractModePage {
 public:
  explicit TDiscInformation(TAbstractDevice* dev);

  bool ReadPage(uint8_t* sense = nullptr) override;
  bool WritePage(uint8_t* = nullptr) override { return false; }
  void ClearPage() override;

  TDiscStatus DiscStatus() const { return TDiscStatus(Bits(2, 0, 2)); }
  uint8_t StateOfLastSession() const { return Bits(2, 2, 2); }
  bool Erasable() const { return Bit(2, 4); }
  uint8_t NumberOfFirstTrackOnDisc() const { return Byte(3); }
  uint8_t NumberOfSessions() const { return Byte(4); }
  uint8_t FirstTrackNumberInLastSession() const { return Byte(5); }
  uint8_t LastTrackNumberInLastSession() const { return Byte(6); }
  uint8_t BGFormatStatus() const { return Bits(7, 0, 2); }
  bool UnrestrictedUseDisc() const { return Bit(7, 5); }
  bool DiscBarCode_Valid() const { return Bit(7, 6); }
  bool DiscID_Valid() const { return Bit(7, 7); }
  uint8_t DiscType() const { return Byte(8); }
  uint32_t DiscIdentification() const { return Long(12); }
  uint32_t BinLastSessionLeadInStartLBA() const { return Long(16); }
  uint32_t BinLastPossibleLeadOutStartLBA() const { return Long(20); }
  // CD addresses: MSF when byte 16 (20) is 0 (FF:FF:FF -1, lead-in wrap), else HMSF.
  int32_t LastSessionLeadInStartLBA() const;
  int32_t LastPossibleLeadOutStartLBA() const;
  std::string DiscBarCode() const;
  uint8_t NumberOfOPCTableEntries() const { return Byte(33); }
  bool DiscEmpty() const { return FReadOk && DiscStatus() == TDiscStatus::Empty; }
};
