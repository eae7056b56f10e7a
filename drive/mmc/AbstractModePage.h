#pragma once
// TAbstractModePage: one MMC page or structure kept byte for byte as the drive sent it
// (or as it will be sent), decoded on demand at fixed offsets. The buffer is cleared
// before each command, so bytes past what the drive returned read as zero; every
// accessor is bounded by the buffer.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "drive/scsi/AbstractDevice.h"

class TStream;

class TAbstractModePage {
 public:
  // How long a page or structure command may take.
  static constexpr int kTimeOutMs = 40000;

  // The base constructor: 220-byte buffer, RetryMax 0, TransitionTimeoutSec 10.
  explicit TAbstractModePage(TAbstractDevice* dev);
  virtual ~TAbstractModePage();
  TAbstractModePage(const TAbstractModePage&) = delete;
  TAbstractModePage& operator=(const TAbstractModePage&) = delete;

  // MODE SENSE of PageNum (page control 0); sense, when given, receives the raw sense.
  virtual bool ReadPage(uint8_t* sense = nullptr);
  // MODE SELECT of the page, read first when needed.
  virtual bool WritePage(uint8_t* sense = nullptr);
  // Zeroes the parameter bytes (from offset 2, Size bytes) of a read page.
  virtual void ClearPage();
  // RIPEMD-128 of Size - 2 bytes from offset 2 into digest[0..15]; untouched when unread.
  virtual void DataHash(std::span<uint8_t, 16> digest) const;

  // Both read and their first Size bytes equal.
  bool CompareMP(const TAbstractModePage& other) const;
  // Readiness test that waits out a drive becoming ready; true also for any failure
  // other than "becoming ready", which tells the reader another attempt is worthwhile.
  bool Ready();
  // Writes the whole buffer (MemSize bytes); the stream's count.
  int64_t SaveToStream(TStream& stream) const;

  uint8_t RetryMax() const { return FRetryMax; }
  void SetRetryMax(uint8_t v) { FRetryMax = v; }
  int32_t TransitionTimeoutSec() const { return FTransitionTimeoutSec; }
  void SetTransitionTimeoutSec(int32_t v) { FTransitionTimeoutSec = v; }
  uint8_t PageNum() const { return FPageNum; }
  void SetPageNum(uint8_t v) { FPageNum = v; }
  const uint8_t* Page() const { return Fpage.data(); }
  uint8_t* Page() { return Fpage.data(); }
  uint16_t Size() const { return FSize; }
  uint16_t MemSize() const { return FAllocSize; }
  bool ReadOk() const { return FReadOk; }
  bool WriteOk() const { return FWriteOk; }
  TAbstractDevice* Device() const { return FDev; }

 protected:
  // For descendants that size their own buffer: RetryMax and TransitionTimeoutSec 0.
  TAbstractModePage(TAbstractDevice* dev, uint16_t bufferSize);

  // Rounds up to a multiple of 4 and reallocates, keeping the contents; false when
  // no buffer exists afterwards.
  bool ResizePage(uint32_t length);
  void ZeroBuffer();
  // One data-in command into the buffer (allocation length as the CDB says); bytes
  // past what the drive moved are zeroed.
  bool SendDataIn(uint8_t* cdb, int timeOutMs, uint8_t* sense, uint32_t length = 0);
  bool SendDataOut(uint8_t* cdb, int timeOutMs, uint8_t* sense, uint32_t length = 0);

  // Bounded big-endian reads of the buffer: 0 past its end.
  uint8_t Byte(size_t at) const { return at < Fpage.size() ? Fpage[at] : 0; }
  bool Bit(size_t at, int bit) const { return (Byte(at) >> bit) & 1; }
  uint8_t Bits(size_t at, int low, int count) const { return uint8_t((Byte(at) >> low) & ((1u << count) - 1)); }
  uint16_t Word(size_t at) const { return uint16_t(Byte(at) << 8 | Byte(at + 1)); }
  uint32_t U24(size_t at) const { return uint32_t(Byte(at)) << 16 | uint32_t(Word(at + 1)); }
  uint32_t Long(size_t at) const { return uint32_t(Word(at)) << 16 | Word(at + 2); }
  // Writers; nothing happens past the end of the buffer.
  void SetByte(size_t at, uint8_t v) {
    if (at < Fpage.size()) Fpage[at] = v;
  }
  void SetBits(size_t at, int low, int count, uint8_t v);
  void SetWord(size_t at, uint16_t v);
  void SetLong(size_t at, uint32_t v);

  uint8_t FRetryMax = 0;
  uint8_t FMediumType = 0;
  uint8_t FSectorDensity = 0;
  uint32_t FSectorSize = 0;
  int32_t FTransitionTimeoutSec = 0;
  TAbstractDevice* FDev;
  std::vector<uint8_t> Fpage;
  uint8_t FPageNum = 0;
  uint16_t FSize = 0;
  uint16_t FAllocSize = 0;
  bool FReadOk = false;
  bool FWriteOk = false;
};

// The printable bytes (20h and up) of buf[from..to] taken as characters, trimmed of
// leading and trailing blanks.
std::string PrintableText(std::span<const uint8_t> buf, size_t from, size_t to);
// Every byte of buf[from..to] as a character, trimmed.
std::string RawText(std::span<const uint8_t> buf, size_t from, size_t to);
// Without leading and trailing blanks and control characters.
std::string TrimBlanks(const std::string& s);
// Two upper-case hexadecimal digits.
std::string HexByte(uint8_t v);
