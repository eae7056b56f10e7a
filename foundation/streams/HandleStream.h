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
  // As Read, for a regular file expected to hold Known bytes: a read that reaches
  // them short of Count met the end, so no further read is made to confirm it. A file
  // of another size is read on to its end as Read does.
  int64_t ReadKnownSize(void* Buffer, int64_t Count, int64_t Known);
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
  // Read's loop; it ends early once stopAt bytes arrived (never when stopAt < 0).
  int64_t ReadUntil(void* Buffer, int64_t Count, int64_t stopAt);
  int FHandle = -1;
};
