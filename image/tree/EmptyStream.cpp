/*
 * Answers reads with zeros instead of data from a file, while Seek sets a position counted from
 * the start, the current place or FSize.
 */
#include "image/tree/EmptyStream.h"

#include <cstring>

int64_t TEmptyStream::Read(void* Buffer, int64_t Count) {
  if (Count <= 0) return 0;
  std::memset(Buffer, 0, static_cast<std::size_t>(Count));
  return Count;
}

int64_t TEmptyStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  switch (Origin) {
    case TSeekOrigin::soBeginning: FPosition = Offset; break;
    case TSeekOrigin::soCurrent: FPosition += Offset; break;
    case TSeekOrigin::soEnd: FPosition = FSize + Offset; break;
  }
  return FPosition;
}
