/*
 * Gives bounds-checked byte and word access to a block that either owns its buffer or borrows one.
 * FSelfAllocated tells the two apart and decides whether FData is freed when it is replaced.
 */
#include "subtitles/subtitle/SubPData.h"

#include <algorithm>
#include <cstring>

#include "media/ff/AvLibraries.h"

TSubPData::TSubPData(TSubPData* aParent, uint8_t* aBase, int aSize)
    : FParent(aParent), FData(aBase), FSize(aBase ? std::max(aSize, 0) : 0) {}

TSubPData::~TSubPData() {
  if (FSelfAllocated) Avutil().av_free(FData);
}

void TSubPData::SetOffset(int offset) {
  if (FSelfAllocated) Avutil().av_free(FData);
  FSelfAllocated = false;
  FData = nullptr;
  FSize = 0;
  if (offset <= 0 || !FParent || !FParent->Data() || offset >= FParent->Size()) return;
  // This raw pointer goes stale when the parent reallocates, so the view must then be set again.
  FData = FParent->Data() + offset;
  FSize = FParent->Size() - offset;
}

bool TSubPData::Allocate(int size) {
  if (size < 1) size = 1;
  auto* buffer = static_cast<uint8_t*>(Avutil().av_mallocz(static_cast<size_t>(size)));
  // The old buffer is still untouched here, so a failed allocation leaves the block as it was.
  if (!buffer) return false;
  // A view's bytes are not copied; the block simply stops looking at them.
  if (FSelfAllocated) {
    if (FData) std::memcpy(buffer, FData, static_cast<size_t>(std::min(FSize, size)));
    Avutil().av_free(FData);
  }
  FData = buffer;
  FSize = size;
  FSelfAllocated = true;
  return true;
}

uint8_t TSubPData::GetByte(int offset) const { return FData && offset >= 0 && offset < FSize ? FData[offset] : 0; }

void TSubPData::SetByte(int offset, uint8_t value) {
  if (FData && offset >= 0 && offset < FSize) FData[offset] = value;
}

uint16_t TSubPData::GetWord(int offset) const {
  return static_cast<uint16_t>(GetByte(offset) << 8 | GetByte(offset + 1));
}

void TSubPData::SetWord(int offset, uint16_t value) {
  SetByte(offset, static_cast<uint8_t>(value >> 8));
  SetByte(offset + 1, static_cast<uint8_t>(value));
}

void TSubPData::SetData(uint8_t* value, int size) {
  // Handing in the own buffer keeps it alive as a view; freeing it is then up to the caller.
  if (FSelfAllocated && FData != value) Avutil().av_free(FData);
  FSelfAllocated = false;
  FData = value;
  FSize = value ? std::max(size, 0) : 0;
}

uint8_t* TSubPData::StripBuffer() {
  if (!FSelfAllocated) return nullptr;
  FSelfAllocated = false;
  // Pointer and size stay, so the block goes on as a view until the new owner frees the buffer.
  return FData;
}
