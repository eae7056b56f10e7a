#pragma once
// A block of sub-picture bytes: an own buffer from FFmpeg's allocator (so a finished unit
// can be handed to a media packet), or a view into a parent block's bytes. Every access
// is bounded by the bytes the block can see; outside them reads give 0 and writes are
// dropped.

#include <cstdint>

class TSubPData {
 public:
  explicit TSubPData(TSubPData* aParent = nullptr, uint8_t* aBase = nullptr, int aSize = 0);
  virtual ~TSubPData();
  TSubPData(const TSubPData&) = delete;
  TSubPData& operator=(const TSubPData&) = delete;

  // Frees an own buffer, then views the parent's bytes from the offset (none at 0).
  virtual void SetOffset(int offset);
  // Grows or shrinks an own buffer (new bytes zeroed), else makes a fresh zeroed one.
  bool Allocate(int size);

  uint8_t GetByte(int offset) const;
  void SetByte(int offset, uint8_t value);
  // Big-endian.
  uint16_t GetWord(int offset) const;
  void SetWord(int offset, uint16_t value);

  uint8_t* Data() const { return FData; }
  // Views external memory of size bytes; frees an own buffer that differs.
  void SetData(uint8_t* value, int size);
  // Hands an own buffer over (to be freed with av_free); null when it is not own.
  uint8_t* StripBuffer();

  bool SelfAllocated() const { return FSelfAllocated; }
  // The bytes the block can see.
  int Size() const { return FSize; }

 protected:
  TSubPData* FParent;
  uint8_t* FData;
  int FSize;
  bool FSelfAllocated = false;
};
