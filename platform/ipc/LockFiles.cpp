#include "platform/ipc/LockFiles.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <QCryptographicHash>
#include <cerrno>

#include "platform/ipc/RuntimeFolder.h"

namespace fenwix::platform {
namespace {

// Room for the longest suffix the objects add (".mutex.ref") within NAME_MAX.
constexpr size_t kMaxEscaped = 200;
constexpr size_t kKeptPrefix = 120;

bool IsKept(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

}  // namespace

std::string LockFileName(const QString& name) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  const QByteArray utf8 = name.toUtf8();
  std::string out;
  out.reserve(static_cast<size_t>(utf8.size()));
  for (const char ch : utf8) {
    const auto c = static_cast<unsigned char>(ch);
    if (IsKept(c)) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  if (out.size() <= kMaxEscaped) return out;
  size_t cut = kKeptPrefix;
  // Never cut inside a %XX.
  if (out[cut - 1] == '%')
    cut -= 1;
  else if (out[cut - 2] == '%')
    cut -= 2;
  const QByteArray hash = QCryptographicHash::hash(utf8, QCryptographicHash::Sha256).toHex();
  return out.substr(0, cut) + "~" + hash.toStdString();
}

UniqueFd OpenLockFile(const std::string& fileName, bool create) {
  const int dir = RuntimeFolderFd(RuntimePart::Locks);
  if (dir < 0 || fileName.empty()) return {};
  const int flags = O_RDWR | O_NOFOLLOW | O_CLOEXEC | (create ? O_CREAT : 0);
  UniqueFd fd(::openat(dir, fileName.c_str(), flags, 0600));
  if (!fd.valid()) return {};
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) return {};
  return fd;
}

bool Flock(int fd, int operation) {
  while (::flock(fd, operation) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

LockGuard::LockGuard() {
  UniqueFd fd = OpenLockFile(".guard", true);
  if (fd.valid() && Flock(fd.get(), LOCK_EX)) fd_ = std::move(fd);
}

Presence JoinPresence(int fd) {
  if (Flock(fd, LOCK_EX | LOCK_NB)) {
    // Nobody else holds it; under the guard nobody can join while we turn it shared.
    return Flock(fd, LOCK_SH) ? Presence::Created : Presence::Failed;
  }
  if (errno != EWOULDBLOCK) return Presence::Failed;
  // Others hold it shared only (exclusive is taken under the guard alone), so this
  // does not wait.
  return Flock(fd, LOCK_SH) ? Presence::Existing : Presence::Failed;
}

bool IsPresent(int fd) {
  if (Flock(fd, LOCK_EX | LOCK_NB)) {
    Flock(fd, LOCK_UN);
    return false;
  }
  return errno == EWOULDBLOCK;
}

Presence CreatePresence(const std::string& fileName, UniqueFd& fd) {
  fd = OpenLockFile(fileName, true);
  return fd.valid() ? JoinPresence(fd.get()) : Presence::Failed;
}

UniqueFd OpenPresence(const std::string& fileName) {
  UniqueFd fd = OpenLockFile(fileName, false);
  if (!fd.valid() || !IsPresent(fd.get()) || !Flock(fd.get(), LOCK_SH)) return {};
  return fd;
}

}  // namespace fenwix::platform
