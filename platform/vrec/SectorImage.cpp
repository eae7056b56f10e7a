#include "platform/vrec/SectorImage.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace fenwix::platform::vrec {

SectorImage::~SectorImage() {
  if (fd_ >= 0) ::close(fd_);
}

bool SectorImage::Open() {
  if (fd_ < 0) fd_ = ::open(file_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  return fd_ >= 0;
}

bool SectorImage::Read(int64_t lba, std::span<uint8_t> out) {
  if (!Open()) return false;
  size_t done = 0;
  while (done < out.size()) {
    ssize_t n = ::pread(fd_, out.data() + done, out.size() - done, off_t(lba * sectorSize_ + int64_t(done)));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;  // past the end of the file: never written
    done += size_t(n);
  }
  std::fill(out.begin() + ptrdiff_t(done), out.end(), uint8_t(0));
  return true;
}

bool SectorImage::Write(int64_t lba, std::span<const uint8_t> data) {
  if (!Open()) return false;
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::pwrite(fd_, data.data() + done, data.size() - done, off_t(lba * sectorSize_ + int64_t(done)));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

bool SectorImage::Flush() { return Open() && ::fdatasync(fd_) == 0; }

bool SectorImage::Clear() { return Open() && ::ftruncate(fd_, 0) == 0; }

}  // namespace fenwix::platform::vrec
