#pragma once
// Stands in for a source file that cannot be opened: Size zero bytes.

#include "foundation/streams/Stream.h"

class TEmptyStream : public TStream {
 public:
  explicit TEmptyStream(int64_t aSize) : FSize(aSize) {}
  int64_t GetSize() override { return FSize; }
  int64_t Read(void* Buffer, int64_t Count) override;
  int64_t Write(const void*, int64_t) override { return 0; }
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  void SetSize(int64_t NewSize) override { FSize = NewSize; }

 private:
  int64_t FSize;
  int64_t FPosition = 0;
};
