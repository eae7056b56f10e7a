#pragma once
// FFmpeg's byte I/O over one of the suite's streams: an AVIOContext whose callbacks
// read, write and seek the stream. The object owns the stream and the context.

#include <memory>

#include "foundation/streams/Stream.h"
#include "media/ff/AvEntries.h"

class TAvStreamIO {
 public:
  // EMediaUnavailable when FFmpeg is not loaded; EQelError when memory runs out.
  TAvStreamIO(std::unique_ptr<TStream> stream, bool writable, int buffer_size = 64 * 1024);
  ~TAvStreamIO();
  TAvStreamIO(const TAvStreamIO&) = delete;
  TAvStreamIO& operator=(const TAvStreamIO&) = delete;

  AVIOContext* Context() const { return FContext; }
  TStream& Stream() const { return *FStream; }
  // The object whose context this is (the context's opaque pointer).
  static TAvStreamIO* Owner(AVIOContext* io) { return static_cast<TAvStreamIO*>(io->opaque); }

  // The callbacks, also used on their own by tests: 0 bytes read is AVERROR_EOF; seek
  // takes SEEK_SET/CUR/END (AVSEEK_FORCE ignored) and AVSEEK_SIZE, which answers the
  // size without moving; any other whence -1. A stream error is AVERROR(EIO).
  static int Read(void* opaque, uint8_t* buffer, int size);
  static int Write(void* opaque, uint8_t* buffer, int size);
  static int64_t Seek(void* opaque, int64_t offset, int whence);

 private:
  std::unique_ptr<TStream> FStream;
  AVIOContext* FContext = nullptr;
};
