/*
 * Serves the typed reads from one buffer that Fill reloads from the stream when it is used up. The
 * stream stands at the end of the buffered bytes, so the logical position is FBufferStart + FPos,
 * and a seek within the buffer moves FPos alone.
 */
#include "media/registry/ByteReader.h"

#include <algorithm>
#include <cstring>
#include <limits>

extern "C" {
#include <libavformat/avio.h>
#include <libavutil/error.h>
}

ByteReader::ByteReader(TStream& stream, int buffer_size)
    : FStream(stream), FBuffer(static_cast<size_t>(std::max(buffer_size, 1))) {
  try {
    FBufferStart = FStream.GetPosition();
  } catch (const EStreamError&) {
    FError = AVERROR(EIO);
    FEof = true;
  }
}

bool ByteReader::Fill() {
  // Moves the start to where the stream stands: a buffer at 0 holding 32768 bytes is followed by
  // one at 32768. Clearing the length next keeps tell() right even when the read fails.
  FBufferStart += static_cast<int64_t>(FLength);
  FPos = FLength = 0;
  if (FError) return false;
  try {
    const int64_t n = FStream.Read(FBuffer.data(), static_cast<int64_t>(FBuffer.size()));
    FLength = static_cast<size_t>(std::max<int64_t>(n, 0));
  } catch (const EStreamError&) {
    FError = AVERROR(EIO);
  }
  if (FLength == 0) FEof = true;
  return FLength > 0;
}

unsigned ByteReader::r8() { return Next(); }
unsigned ByteReader::rb16() {
  // Read in its own statement because C++ does not fix the order in which the operands of | are
  // evaluated. Bytes 12 34 (hex) give 0x1234 here and 0x3412 in rl16.
  const unsigned hi = r8();
  return hi << 8 | r8();
}
unsigned ByteReader::rb24() {
  const unsigned hi = rb16();
  return hi << 8 | r8();
}
unsigned ByteReader::rb32() {
  const unsigned hi = rb16();
  return hi << 16 | rb16();
}
uint64_t ByteReader::rb64() {
  const uint64_t hi = rb32();
  return hi << 32 | rb32();
}
unsigned ByteReader::rl16() {
  const unsigned lo = r8();
  return lo | r8() << 8;
}
unsigned ByteReader::rl24() {
  const unsigned lo = rl16();
  return lo | r8() << 16;
}
unsigned ByteReader::rl32() {
  const unsigned lo = rl16();
  return lo | rl16() << 16;
}
uint64_t ByteReader::rl64() {
  const uint64_t lo = rl32();
  // Widened first, as shifting a 32-bit value by 32 is undefined.
  return lo | static_cast<uint64_t>(rl32()) << 32;
}

int ByteReader::read(uint8_t* buffer, int size) {
  int done = 0;
  while (done < size) {
    if (FPos == FLength && !Fill()) break;
    const size_t n = std::min(FLength - FPos, static_cast<size_t>(size - done));
    std::memcpy(buffer + done, FBuffer.data() + FPos, n);
    FPos += n;
    done += static_cast<int>(n);
  }
  if (done > 0) return done;
  if (FError) return FError;
  return FEof ? AVERROR_EOF : 0;
}

int64_t ByteReader::seek(int64_t offset, int whence) {
  whence &= ~AVSEEK_FORCE;
  if (whence == AVSEEK_SIZE) return size();
  int64_t base = 0;
  if (whence == SEEK_CUR) {
    base = tell();
  } else if (whence == SEEK_END) {
    base = size();
    if (base < 0) return base;
  } else if (whence != SEEK_SET) {
    return AVERROR(EINVAL);
  }
  // The sum is tested before it is formed, so a large positive offset cannot overflow.
  if ((offset > 0 && base > std::numeric_limits<int64_t>::max() - offset) || base + offset < 0) return AVERROR(EINVAL);
  const int64_t target = base + offset;
  // The end of the buffer counts as inside: the stream already stands there, and the next read
  // calls Fill.
  if (target >= FBufferStart && target <= FBufferStart + static_cast<int64_t>(FLength)) {
    FPos = static_cast<size_t>(target - FBufferStart);
  } else {
    try {
      FStream.Seek(target, TSeekOrigin::soBeginning);
    } catch (const EStreamError&) {
      FError = AVERROR(EIO);
      return FError;
    }
    FBufferStart = target;
    FPos = FLength = 0;
  }
  FEof = false;
  return target;
}

int64_t ByteReader::size() {
  try {
    return FStream.GetSize();
  } catch (const EStreamError&) {
    return AVERROR(EIO);
  }
}
