#include "foundation/streams/HandleStream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace {

[[noreturn]] void Fail(const char* what) { throw EStreamError(std::string(what) + ": " + std::strerror(errno)); }

}  // namespace

THandleStream::~THandleStream() {
  if (FHandle >= 0) ::close(FHandle);
}

int64_t THandleStream::Read(void* Buffer, int64_t Count) { return ReadUntil(Buffer, Count, -1); }

int64_t THandleStream::ReadKnownSize(void* Buffer, int64_t Count, int64_t Known) {
  return ReadUntil(Buffer, Count, Known < Count ? Known : -1);
}

int64_t THandleStream::ReadUntil(void* Buffer, int64_t Count, int64_t stopAt) {
  if (FHandle < 0 || Count <= 0) return 0;
  auto* out = static_cast<char*>(Buffer);
  int64_t total = 0;
  // read(2) may answer less than asked before the end of a file (signals, large
  // requests); only 0 means the end.
  while (total < Count) {
    const ssize_t got = ::read(FHandle, out + total, static_cast<size_t>(Count - total));
    if (got < 0) {
      if (errno == EINTR) continue;
      throw EReadError(std::string("File read error: ") + std::strerror(errno));
    }
    if (got == 0) break;
    total += got;
    if (total == stopAt) break;
  }
  return total;
}

int64_t THandleStream::Write(const void* Buffer, int64_t Count) {
  if (FHandle < 0 || Count <= 0) return 0;
  const auto* in = static_cast<const char*>(Buffer);
  int64_t total = 0;
  while (total < Count) {
    const ssize_t put = ::write(FHandle, in + total, static_cast<size_t>(Count - total));
    if (put < 0) {
      if (errno == EINTR) continue;
      throw EWriteError(std::string("File write error: ") + std::strerror(errno));
    }
    if (put == 0) break;
    total += put;
  }
  return total;
}

int64_t THandleStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  if (FHandle < 0) return 0;
  const int whence = Origin == TSeekOrigin::soBeginning ? SEEK_SET
                     : Origin == TSeekOrigin::soCurrent ? SEEK_CUR
                                                        : SEEK_END;
  const off_t pos = ::lseek(FHandle, static_cast<off_t>(Offset), whence);
  if (pos < 0) Fail("File seek error");
  return pos;
}

int64_t THandleStream::GetSize() {
  if (FHandle < 0) return 0;
  struct stat st {};
  if (::fstat(FHandle, &st) != 0) Fail("File size error");
  return st.st_size;
}

void THandleStream::SetSize(int64_t NewSize) {
  if (FHandle < 0) return;
  if (NewSize < 0) NewSize = 0;
  if (::ftruncate(FHandle, static_cast<off_t>(NewSize)) != 0) Fail("File resize error");
  Seek(NewSize, TSeekOrigin::soBeginning);
}
