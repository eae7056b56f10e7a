#pragma once
// The disc in a drive as a read-only stream of 2048-byte sectors (READ(10)), so that
// the file system of its last session can be read before a new session is added.

#include "foundation/streams/Stream.h"

class TAbstractDevice;

class TMediumStream : public TStream {
 public:
  // RecordedSectors: the first sector past the recorded area (the next writable one),
  // the stream's size; 0 when it is not known.
  TMediumStream(TAbstractDevice& Drive, int64_t RecordedSectors) : FDrive(Drive), FSize(RecordedSectors * 2048) {}

  // Whole sectors from a sector-aligned position; a refused read ends the data.
  int64_t Read(void* Buffer, int64_t Count) override;
  int64_t Write(const void*, int64_t) override { return 0; }
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  // The readers refuse records that point past it.
  int64_t GetSize() override { return FSize; }
  void SetSize(int64_t) override {}

 private:
  TAbstractDevice& FDrive;
  int64_t FSize;
  int64_t FPosition = 0;
};
