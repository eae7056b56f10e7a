#include "foundation/streams/Stream.h"

#include <algorithm>
#include <vector>

int64_t TStream::GetSize() {
  const int64_t pos = Seek(0, TSeekOrigin::soCurrent);
  const int64_t size = Seek(0, TSeekOrigin::soEnd);
  Seek(pos, TSeekOrigin::soBeginning);
  return size;
}

int64_t TStream::ReadUpTo(void* Buffer, int64_t Count) {
  int64_t done = 0;
  while (done < Count) {
    const int64_t got = Read(static_cast<uint8_t*>(Buffer) + done, Count - done);
    if (got <= 0) break;
    done += got;
  }
  return done;
}

void TStream::ReadBuffer(void* Buffer, int64_t Count) {
  if (Count > 0 && Read(Buffer, Count) != Count) throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* Buffer, int64_t Count) {
  if (Count > 0 && Write(Buffer, Count) != Count) throw EWriteError("Stream write error");
}

int64_t TStream::CopyFrom(TStream& Source, int64_t Count) {
  if (Count == 0) {
    Source.SetPosition(0);
    Count = Source.GetSize();
  }
  constexpr int64_t kBlock = 1 << 20;
  std::vector<char> buffer(static_cast<size_t>(std::min(Count, kBlock)));
  int64_t done = 0;
  while (done < Count) {
    const int64_t n = std::min(Count - done, kBlock);
    Source.ReadBuffer(buffer.data(), n);
    WriteBuffer(buffer.data(), n);
    done += n;
  }
  return done;
}
