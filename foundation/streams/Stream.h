#pragma once
// The suite's stream base: every stream of the suite (files, clusters of files, zone
// and fragment views, the image and device streams) derives from TStream. Positions,
// sizes and counts are 64-bit throughout.

#include <cstdint>

#include "platform/base/QelError.h"

// Raised by the buffer operations on a short transfer and by streams whose contract
// is an exception (a cluster file that no longer holds its bytes, a failed system call).
class EStreamError : public EQelIoError {
 public:
  using EQelIoError::EQelIoError;
};
class EReadError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};
class EWriteError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

class TStream {
 public:
  virtual ~TStream() = default;
  TStream() = default;
  TStream(const TStream&) = delete;
  TStream& operator=(const TStream&) = delete;

  // Both answer the bytes transferred; fewer than Count is not an error by itself.
  virtual int64_t Read(void* Buffer, int64_t Count) = 0;
  virtual int64_t Write(const void* Buffer, int64_t Count) = 0;
  // Answers the new position.
  virtual int64_t Seek(int64_t Offset, TSeekOrigin Origin) = 0;
  virtual int64_t GetSize();
  virtual void SetSize(int64_t NewSize) = 0;

  int64_t GetPosition() { return Seek(0, TSeekOrigin::soCurrent); }
  void SetPosition(int64_t Pos) { Seek(Pos, TSeekOrigin::soBeginning); }

  // Reads until Count bytes arrived or the stream has no more; answers the bytes read.
  virtual int64_t ReadUpTo(void* Buffer, int64_t Count);
  // Transfer exactly Count bytes or raise EReadError / EWriteError.
  void ReadBuffer(void* Buffer, int64_t Count);
  void WriteBuffer(const void* Buffer, int64_t Count);
  // Copies Count bytes from Source's position (Count 0: the whole of Source from its
  // start); answers the bytes copied.
  int64_t CopyFrom(TStream& Source, int64_t Count);
};
