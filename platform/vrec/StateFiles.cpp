#include "platform/vrec/StateFiles.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/base/QelError.h"

namespace fenwix::platform::vrec {
namespace {

// The temporary files of writers that were killed before their rename: "<file>.tmpPID"
// of a process that no longer runs.
void RemoveStaleTemporaries(const std::string& file) {
  namespace fs = std::filesystem;
  const fs::path path(file);
  const std::string prefix = path.filename().string() + ".tmp";
  std::error_code ec;
  for (const fs::directory_entry& e :
       fs::directory_iterator(path.parent_path().empty() ? "." : path.parent_path(), ec)) {
    const std::string name = e.path().filename().string();
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
    const std::string digits = name.substr(prefix.size());
    if (digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 9) continue;
    const pid_t pid = static_cast<pid_t>(std::stol(digits));
    if (pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH) fs::remove(e.path(), ec);
  }
}

}  // namespace

void WriteFileAtomically(const std::string& file, const std::string& bytes) {
  RemoveStaleTemporaries(file);
  std::string temp = file + ".tmp" + std::to_string(getpid());
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) throw EQelIoError("cannot write " + file + ": " + std::strerror(errno));
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      int err = errno;
      ::close(fd);
      ::unlink(temp.c_str());
      throw EQelIoError("cannot write " + file + ": " + std::strerror(err));
    }
    done += size_t(n);
  }
  ::close(fd);
  if (std::rename(temp.c_str(), file.c_str()) != 0) {
    int err = errno;
    ::unlink(temp.c_str());
    throw EQelIoError("cannot replace " + file + ": " + std::strerror(err));
  }
}

FileLock FileLock::TryExclusive(const std::string& file) {
  FileLock lock;
  lock.fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (lock.fd_ >= 0 && ::flock(lock.fd_, LOCK_EX | LOCK_NB) != 0) {
    ::close(lock.fd_);
    lock.fd_ = -1;
  }
  return lock;
}

FileLock FileLock::Shared(const std::string& file) {
  FileLock lock;
  lock.fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (lock.fd_ < 0) throw EQelIoError("cannot open " + file + ": " + std::strerror(errno));
  while (::flock(lock.fd_, LOCK_SH) != 0) {
    if (errno == EINTR) continue;
    const int err = errno;
    ::close(lock.fd_);
    lock.fd_ = -1;
    throw EQelIoError("cannot lock " + file + ": " + std::strerror(err));
  }
  return lock;
}

bool TrayLockersGone(const DriveFiles& files) { return FileLock::TryExclusive(files.TrayLock()).Held(); }

FileLock::FileLock(FileLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

FileLock::~FileLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace fenwix::platform::vrec
