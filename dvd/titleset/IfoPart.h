#pragma once
// A view of one table of a DVD-Video information file. The bytes live in one buffer
// owned by a part (the IFO itself, or a table built on its own); a part that borrows
// its table keeps the owner and an offset into the owner's buffer, so growing that
// buffer never leaves a view dangling. Every field access is checked against the
// bytes that really exist: a read outside them gives 0, a write is dropped, and the
// owner is marked as having been read out of range.

#include <QString>
#include <cstdint>
#include <vector>

#include "foundation/streams/Stream.h"

// The header most IFO tables start with: a 16-bit count, a 32-bit end address (the
// table's last byte, counted from its first), and the entries from byte 8.
namespace IfoTableField {
inline constexpr int64_t Count = 0, EndAddress = 4, Entries = 8;
static_assert(EndAddress + 4 == Entries);
}  // namespace IfoTableField

class TIfoPart {
 public:
  explicit TIfoPart(TIfoPart* aParent = nullptr);
  virtual ~TIfoPart() = default;
  TIfoPart(const TIfoPart&) = delete;
  TIfoPart& operator=(const TIfoPart&) = delete;

  TIfoPart* Parent() const { return FParent; }
  bool Empty() const { return FStore == nullptr; }
  bool SelfAllocated() const { return FStore == this; }
  uint8_t Fps() const { return FFps; }
  // 25 and 30 only; anything else raises and keeps the rate.
  virtual void SetFps(int Value);
  bool IsPal() const { return FFps == 25; }
  int32_t TableSize() const { return FTableSize; }

  // The part owning the bytes and the table's first byte in its buffer; null/0 when empty.
  TIfoPart* Store() const { return FStore; }
  int64_t BaseOffset() const { return FOffset; }
  // Bytes that exist from the table's first byte to the end of the owner's buffer.
  int64_t Available() const;
  const uint8_t* TableBase() const;
  uint8_t* TableBase();

  // Binds the part to byte Offset of Store's buffer (Store null: no table). An own
  // buffer is released first. Table classes derive their size from their header here.
  virtual void SetTableBase(TIfoPart* Store, int64_t Offset);
  // Binds at Offset bytes inside the parent's table; 0 leaves the part without a table
  // (TableSize kept). False for a negative offset, which changes nothing.
  bool SetTableAtOffset(int64_t Offset);
  // Gives the part an own, zeroed table of NewSize bytes; an own table keeps its bytes.
  bool ResizeTable(int32_t NewSize);

  // Reads TableSize bytes into the table from S; the bytes read.
  virtual int64_t LoadFromStream(TStream& S);
  // Writes the table (TableSize bytes, as far as they exist); the bytes written.
  virtual int64_t SaveToStream(TStream& S);

  uint8_t GetByte(int64_t ofs) const;
  uint16_t GetBE16(int64_t ofs) const;
  uint32_t GetBE32(int64_t ofs) const;
  void SetByte(int64_t ofs, uint8_t v);
  void SetChar(int64_t ofs, char v) { SetByte(ofs, static_cast<uint8_t>(v)); }
  void SetBE16(int64_t ofs, uint16_t v);
  void SetBE32(int64_t ofs, uint32_t v);
  // A playback time as a frame count; its frame rate goes to Fps directly.
  uint32_t GetBcdTime(int64_t ofs);
  void SetBcdTime(int64_t ofs, uint32_t frames);
  void SetLanguageCode(int64_t ofs, const QString& text);
  // Copies count bytes of the table from ofs; false (nothing copied) when they do not all exist.
  bool ReadBytes(int64_t ofs, void* dst, int64_t count) const;
  bool WriteBytes(int64_t ofs, const void* src, int64_t count);
  // Set on the owner when any access of a part in its buffer fell outside it.
  bool OutOfRange() const { return FOutOfRange; }
  void ClearOutOfRange() { FOutOfRange = false; }

 protected:
  // Sets TableSize (for the table classes' size rules).
  void SetTableSize(int32_t v) { FTableSize = v; }
  // A size derived from a table's header, limited to the bytes that exist.
  void SetDerivedTableSize(int64_t derived);
  // How many entries of entrySize bytes from byte first fit in the bytes that exist,
  // at most count.
  int64_t EntriesThatFit(int64_t first, int64_t entrySize, int64_t count) const;
  std::vector<uint8_t>& Buffer() { return FBuffer; }
  const std::vector<uint8_t>& Buffer() const { return FBuffer; }
  // Whether count bytes at ofs exist; marks the owner otherwise.
  bool InRange(int64_t ofs, int64_t count) const;

 private:
  void ReleaseOwnTable();

  TIfoPart* FParent;
  TIfoPart* FStore = nullptr;
  int64_t FOffset = 0;
  uint8_t FFps = 30;
  int32_t FTableSize = 0;
  std::vector<uint8_t> FBuffer;
  mutable bool FOutOfRange = false;
};
