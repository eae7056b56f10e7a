#pragma once
// Whole transfers at a file offset, across short reads and writes and interruptions.

#include <cerrno>
#include <cstddef>
#include <sys/types.h>
#include <unistd.h>

namespace logio {

template <typename Byte, typename Transfer>
bool WholeAt(Transfer transfer, int fd, Byte* data, std::size_t size, off_t at) {
  while (size > 0) {
    const ssize_t n = transfer(fd, data, size, at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;  // a read that ends early: the file is shorter than asked
    data += n;
    size -= static_cast<std::size_t>(n);
    at += n;
  }
  return true;
}

inline bool WriteAt(int fd, const char* data, std::size_t size, off_t at) {
  return WholeAt(::pwrite, fd, data, size, at);
}

inline bool ReadAt(int fd, char* data, std::size_t size, off_t at) { return WholeAt(::pread, fd, data, size, at); }

}  // namespace logio
