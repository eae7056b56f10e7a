#pragma once
// Page 05h, write parameters (MMC-3 6.3.13), with the media catalogue number and ISRC.

#include <string>

#include "drive/mmc/AbstractModePage.h"

class TModePage5 : public TAbstractModePage {
 public:
  explicit TModePage5(TAbstractDevice* dev);

  // Sends the page; a refused page is sent again with BurnProof inverted, and
  // BurnProof is put back when that also fails.
  bool WritePage(uint8_t* sense = nullptr) override;

  uint8_t WriteType() const { return Bits(2, 0, 4); }
  void SetWriteType(uint8_t v) { SetBits(2, 0, 4, v); }
  bool WriteTest() const { return Bit(2, 4); }
  void SetWriteTest(bool v) { SetBits(2, 4, 1, v); }
  bool BurnProof() const { return Bit(2, 6); }
  void SetBurnProof(bool v) { SetBits(2, 6, 1, v); }
  uint8_t TrackMode() const { return Bits(3, 0, 4); }
  void SetTrackMode(uint8_t v) { SetBits(3, 0, 4, v); }
  bool CopyBit() const { return Bit(3, 4); }
  void SetCopyBit(bool v) { SetBits(3, 4, 1, v); }
  bool FixedPacket() const { return Bit(3, 5); }
  void SetFixedPacket(bool v) { SetBits(3, 5, 1, v); }
  uint8_t Multisession() const { return Bits(3, 6, 2); }
  void SetMultisession(uint8_t v) { SetBits(3, 6, 2, v); }
  uint8_t DataBlockType() const { return Bits(4, 0, 4); }
  void SetDataBlockType(uint8_t v) { SetBits(4, 0, 4, v); }
  bool HDBurn() const { return Bit(4, 7); }
  void SetHDBurn(bool v) { SetBits(4, 7, 1, v); }
  uint8_t HostAppCode() const { return Bits(7, 0, 6); }
  void SetHostAppCode(uint8_t v) { SetBits(7, 0, 6, v); }
  uint8_t SessionFormat() const { return Byte(8); }
  void SetSessionFormat(uint8_t v) { SetByte(8, v); }
  uint32_t PacketSize() const { return Long(10); }
  void SetPacketSize(uint32_t v) { SetLong(10, v); }
  uint16_t AudioPauseLen() const { return Word(14); }
  void SetAudioPauseLen(uint16_t v) { SetWord(14, v); }

  // 13 characters in bytes 17-29 when byte 16 bit 7 is set; any other length clears it.
  std::string MCM() const;
  void SetMCM(const std::string& v);
  // 12 characters as ISRC codes in bytes 33-44 when byte 32 bit 7 is set.
  std::string ISRC() const;
  void SetISRC(const std::string& v);
};
