#pragma once
// A stream over an open POSIX file descriptor, which it owns and closes.

#include "foundation/streams/Stream.h"

class THandleStream : public TStream {
 public:
  // Takes ownership of Handle; -1 makes a stream with no file behind it.
  explicit THandleStream(int Handle) : FHandle(Handle) {}
  ~THandleStream() override;

  int Handle() const { return FHandle; }

  // Reads until Count bytes arrived or the file ends (only a read of 0 is the end).
  int64_t Read(void* Buffer, int64_t Count) override;
  // Read already goes on to the end: a second call would only meet the end again.
  int64_t ReadUpTo(void* Buffer, int64_t Count) override { return Read(Buffer, Count); }
  int64_t Write(const void* Buffer, int64_t Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  int64_t GetSize() override;
  // Truncates or extends (sparsely) and leaves the position at NewSize.
  void SetSize(int64_t NewSize) override;

 protected:
  THandleStream() = default;
  void SetHandle(int Handle) { FHandle = Handle; }

 private:
  int FHandle = -1;
};
