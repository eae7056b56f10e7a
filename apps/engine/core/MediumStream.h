#pragma once
// The disc in a drive as a read-only stream of 2048-byte sectors (READ(10)), so that
// the file system of its last session can be read before a new session is added.

#include "foundation/streams/Stream.h"

class TAbstractDevice;

class TMediumStream : public TStream {
 public:
  explicit TMediumStream(TAbstractDevice& Drive) : FDrive(Drive) {}

  // Whole sectors from a sector-aligned position; a refused read ends the data.
  int64_t Read(void* Buffer, int64_t Count) override;
  int64_t Write(const void*, int64_t) override { return 0; }
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  // The size is not known: the readers bound themselves.
  int64_t GetSize() override { return 0; }
  void SetSize(int64_t) override {}

 private:
  TAbstractDevice& FDrive;
  int64_t FPosition = 0;
};
