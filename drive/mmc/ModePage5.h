#pragma once
// Page 05h, write parameters (MMC-3 6.3.13), with the media catalogue number and ISRC.

#include <string>

#include "drive/mmc/AbstractModePage.h"

// Values of the page's fields. Write type 0 is packet/incremental, 2 session-at-once.
enum : uint8_t { kWriteTypePacket = 0, kWriteTypeSao = 2 };
// Track mode: the control nibble of a data track, recorded uninterrupted or incrementally.
enum : uint8_t { kTrackModeDataUninterrupted = 4, kTrackModeDataIncremental = 5 };
// Data block type 8: Mode 1, 2048 bytes of user data.
enum : uint8_t { kDataBlockMode1 = 8 };
// Multi-session field 00b: no next session (11b allows one, 01b closes with B0 = FFh).
enum : uint8_t { kNoNextSession = 0 };
// The two-second pause before a track, in sectors.
inline constexpr uint16_t kDefaultAudioPause = 150;

class TModePage5 : public TAbstractModePage {
 public:
  explicit TModePage5(TAbstractDevice* dev);

  // Sends the page; a refused page is sent again with BurnProof inverted, and
  // BurnProof is put back when that also fails.
  bool WritePage(uint8_t* sense = nullptr) override;

  // A data session written at once: write type SAO, an uninterrupted data track of
  // Mode 1 blocks, the default pause, BurnProof on; the multi-session field as given.
  void SetUpDataSessionAtOnce(uint8_t multisession);

  uint8_t WriteType() const { return Bits(kWriteTypeAt, 0, 4); }
  void SetWriteType(uint8_t v) { SetBits(kWriteTypeAt, 0, 4, v); }
  bool WriteTest() const { return Bit(kWriteTypeAt, 4); }
  void SetWriteTest(bool v) { SetBits(kWriteTypeAt, 4, 1, v); }
  bool BurnProof() const { return Bit(kWriteTypeAt, 6); }
  void SetBurnProof(bool v) { SetBits(kWriteTypeAt, 6, 1, v); }
  uint8_t TrackMode() const { return Bits(kTrackModeAt, 0, 4); }
  void SetTrackMode(uint8_t v) { SetBits(kTrackModeAt, 0, 4, v); }
  bool CopyBit() const { return Bit(kTrackModeAt, 4); }
  void SetCopyBit(bool v) { SetBits(kTrackModeAt, 4, 1, v); }
  bool FixedPacket() const { return Bit(kTrackModeAt, 5); }
  void SetFixedPacket(bool v) { SetBits(kTrackModeAt, 5, 1, v); }
  uint8_t Multisession() const { return Bits(kTrackModeAt, 6, 2); }
  void SetMultisession(uint8_t v) { SetBits(kTrackModeAt, 6, 2, v); }
  uint8_t DataBlockType() const { return Bits(kDataBlockTypeAt, 0, 4); }
  void SetDataBlockType(uint8_t v) { SetBits(kDataBlockTypeAt, 0, 4, v); }
  bool HDBurn() const { return Bit(kDataBlockTypeAt, 7); }
  void SetHDBurn(bool v) { SetBits(kDataBlockTypeAt, 7, 1, v); }
  uint8_t HostAppCode() const { return Bits(kHostAppCodeAt, 0, 6); }
  void SetHostAppCode(uint8_t v) { SetBits(kHostAppCodeAt, 0, 6, v); }
  uint8_t SessionFormat() const { return Byte(kSessionFormatAt); }
  void SetSessionFormat(uint8_t v) { SetByte(kSessionFormatAt, v); }
  uint32_t PacketSize() const { return Long(kPacketSizeAt); }
  void SetPacketSize(uint32_t v) { SetLong(kPacketSizeAt, v); }
  uint16_t AudioPauseLen() const { return Word(kAudioPauseAt); }
  void SetAudioPauseLen(uint16_t v) { SetWord(kAudioPauseAt, v); }

  // 13 characters in bytes 17-29 when byte 16 bit 7 is set; any other length clears it.
  std::string MCM() const;
  void SetMCM(const std::string& v);
  // 12 characters as ISRC codes in bytes 33-44 when byte 32 bit 7 is set.
  std::string ISRC() const;
  void SetISRC(const std::string& v);

 private:
  // Byte positions from the page code.
  static constexpr int kWriteTypeAt = 2;      // bits 0-3 write type, 4 test write, 6 BUFE
  static constexpr int kTrackModeAt = 3;      // bits 0-3 track mode, 4 copy, 5 FP, 6-7 multi-session
  static constexpr int kDataBlockTypeAt = 4;  // bits 0-3; bit 7 HD Burn, a maker's own
  static constexpr int kHostAppCodeAt = 7;    // bits 0-5
  static constexpr int kSessionFormatAt = 8;
  static constexpr int kPacketSizeAt = 10;  // 4 bytes
  static constexpr int kAudioPauseAt = 14;  // 2 bytes
};
