#pragma once
// Buffered big- and little-endian reads over one of the suite's streams, for the own
// demuxers. End of file behaves as FFmpeg's avio does: a read past the end gives 0
// bytes (so rb16 with one byte left is that byte << 8) and sets feof, which only a
// successful seek clears; read() answers AVERROR_EOF when nothing was left. A stream
// that fails counts as end of file and keeps error() set.

#include <cstdint>
#include <vector>

#include "foundation/streams/Stream.h"

class ByteReader {
 public:
  // The stream stays the caller's and must outlive the reader; reads start at its
  // current position.
  explicit ByteReader(TStream& stream, int buffer_size = 32 * 1024);

  unsigned r8();
  unsigned rb16();
  unsigned rb24();
  unsigned rb32();
  uint64_t rb64();
  unsigned rl16();
  unsigned rl24();
  unsigned rl32();
  uint64_t rl64();
  // Bytes read (fewer at the end); with none read, the error after a failure, else
  // AVERROR_EOF once at the end (even for a size of 0), else 0.
  int read(uint8_t* buffer, int size);
  // SEEK_SET, SEEK_CUR or SEEK_END (AVSEEK_FORCE ignored) to the new position, which may
  // lie past the end; AVSEEK_SIZE answers size(). AVERROR(EINVAL) for a position before
  // the start or another whence, nothing moved.
  int64_t seek(int64_t offset, int whence);
  int64_t skip(int64_t count) { return seek(count, SEEK_CUR); }
  int64_t tell() const { return FBufferStart + static_cast<int64_t>(FPos); }
  // The stream's size, or AVERROR(EIO) when it cannot tell.
  int64_t size();
  bool feof() const { return FEof; }
  int error() const { return FError; }

 private:
  bool Fill();
  unsigned Next() { return FPos < FLength || Fill() ? FBuffer[FPos++] : 0; }

  TStream& FStream;
  std::vector<uint8_t> FBuffer;
  size_t FPos = 0, FLength = 0;
  int64_t FBufferStart = 0;  // stream position of FBuffer[0]; the stream stands at its end
  bool FEof = false;
  int FError = 0;
};
