#include "fuzz/MemoryFile.h"

#include <sys/mman.h>
#include <unistd.h>

TMemoryFile::TMemoryFile(const std::uint8_t* data, std::size_t size) : FFd(memfd_create("fuzz-media", MFD_CLOEXEC)) {
  for (std::size_t done = 0; FFd >= 0 && done < size;) {
    const ssize_t n = write(FFd, data + done, size - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
}

TMemoryFile::~TMemoryFile() {
  if (FFd >= 0) close(FFd);
}
