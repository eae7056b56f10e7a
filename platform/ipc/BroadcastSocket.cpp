#include "platform/ipc/BroadcastSocket.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <random>

#include "platform/ipc/RuntimeFolder.h"

namespace fenwix::platform {
namespace {

// Datagram: magic, wParam (8), lParam (8), name length (2), name in UTF-8.
constexpr char kMagic[4] = {'F', 'X', 'B', '1'};
constexpr size_t kHeader = 4 + 8 + 8 + 2;
constexpr size_t kMaxNameBytes = 1024;
constexpr size_t kMaxDatagram = kHeader + kMaxNameBytes;
constexpr char kSuffix[] = ".sock";

// Reaches a file of the folder through its open descriptor: the path stays short and
// cannot be redirected by renaming a folder on the way.
std::optional<sockaddr_un> AddressIn(int dirFd, const std::string& fileName) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string path = "/proc/self/fd/" + std::to_string(dirFd) + "/" + fileName;
  if (path.size() >= sizeof(addr.sun_path)) return std::nullopt;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  return addr;
}

std::string Encode(const BroadcastMessage& m) {
  const QByteArray name = m.name.toUtf8();
  if (name.isEmpty() || static_cast<size_t>(name.size()) > kMaxNameBytes) return {};
  const uint64_t w = m.wParam;
  const int64_t l = m.lParam;
  const auto n = static_cast<uint16_t>(name.size());
  std::string out(kHeader + n, '\0');
  std::memcpy(out.data(), kMagic, 4);
  std::memcpy(out.data() + 4, &w, 8);
  std::memcpy(out.data() + 12, &l, 8);
  std::memcpy(out.data() + 20, &n, 2);
  std::memcpy(out.data() + kHeader, name.constData(), n);
  return out;
}

std::optional<BroadcastMessage> Decode(const char* data, size_t size) {
  if (size < kHeader || std::memcmp(data, kMagic, 4) != 0) return std::nullopt;
  uint64_t w = 0;
  int64_t l = 0;
  uint16_t n = 0;
  std::memcpy(&w, data + 4, 8);
  std::memcpy(&l, data + 12, 8);
  std::memcpy(&n, data + 20, 2);
  if (n == 0 || n > kMaxNameBytes || size != kHeader + n) return std::nullopt;
  BroadcastMessage m;
  m.name = QString::fromUtf8(data + kHeader, n);
  m.wParam = static_cast<WPARAM>(w);
  m.lParam = static_cast<LPARAM>(l);
  return m;
}

std::string NewSocketName() {
  static std::atomic<uint32_t> counter{0};
  std::random_device rd;
  char tail[17];
  std::snprintf(tail, sizeof tail, "%08x%08x", rd(), rd());
  return std::to_string(getpid()) + "-" + std::to_string(++counter) + "-" + tail + kSuffix;
}

// Whether the sender of a received datagram is this user; closes any descriptors it passed.
bool FromThisUser(msghdr& mh) {
  bool sameUser = false;
  for (cmsghdr* c = CMSG_FIRSTHDR(&mh); c; c = CMSG_NXTHDR(&mh, c)) {
    if (c->cmsg_level != SOL_SOCKET) continue;
    if (c->cmsg_type == SCM_CREDENTIALS && c->cmsg_len >= CMSG_LEN(sizeof(ucred))) {
      ucred cred{};
      std::memcpy(&cred, CMSG_DATA(c), sizeof cred);
      sameUser = cred.uid == geteuid();
    } else if (c->cmsg_type == SCM_RIGHTS) {
      const size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
      for (size_t i = 0; i < count; ++i) {
        int fd = -1;
        std::memcpy(&fd, CMSG_DATA(c) + i * sizeof(int), sizeof fd);
        ::close(fd);
      }
      sameUser = false;
      break;
    }
  }
  return sameUser;
}

bool IsOwnSocket(int dirFd, const char* name) {
  struct stat st {};
  return ::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISSOCK(st.st_mode) && st.st_uid == geteuid();
}

}  // namespace

std::unique_ptr<BroadcastSocket> BroadcastSocket::Open() {
  const int dir = RuntimeFolderFd(RuntimePart::Broadcast);
  if (dir < 0) return nullptr;
  UniqueFd fd(::socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!fd.valid()) return nullptr;
  const int one = 1;
  if (::setsockopt(fd.get(), SOL_SOCKET, SO_PASSCRED, &one, sizeof one) != 0) return nullptr;
  const std::string name = NewSocketName();
  const auto addr = AddressIn(dir, name);
  if (!addr || ::bind(fd.get(), reinterpret_cast<const sockaddr*>(&*addr), sizeof *addr) != 0) return nullptr;
  return std::make_unique<BroadcastSocket>(std::move(fd), name);
}

BroadcastSocket::~BroadcastSocket() {
  const int dir = RuntimeFolderFd(RuntimePart::Broadcast);
  if (dir >= 0) ::unlinkat(dir, fileName_.c_str(), 0);
}

std::optional<BroadcastMessage> BroadcastSocket::Read() {
  for (;;) {
    char data[kMaxDatagram];
    iovec iov{data, sizeof data};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred)) + CMSG_SPACE(4 * sizeof(int))];
    msghdr mh{};
    mh.msg_iov = &iov;
    mh.msg_iovlen = 1;
    mh.msg_control = control;
    mh.msg_controllen = sizeof control;
    const ssize_t n = ::recvmsg(fd_.get(), &mh, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    const bool sameUser = FromThisUser(mh);
    if (!sameUser || (mh.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) != 0) continue;
    if (auto m = Decode(data, static_cast<size_t>(n))) return m;
  }
}

bool SendBroadcast(const BroadcastMessage& message) {
  const int dir = RuntimeFolderFd(RuntimePart::Broadcast);
  if (dir < 0) return false;
  const std::string datagram = Encode(message);
  if (datagram.empty()) return false;
  UniqueFd sock(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  UniqueFd listing(::fcntl(dir, F_DUPFD_CLOEXEC, 0));
  if (!sock.valid() || !listing.valid()) return false;
  DIR* d = ::fdopendir(listing.get());
  if (!d) return false;
  listing.release();  // owned by the DIR now
  ::rewinddir(d);
  while (const dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name.size() <= sizeof kSuffix - 1 ||
        name.compare(name.size() - (sizeof kSuffix - 1), std::string::npos, kSuffix) != 0)
      continue;
    if (!IsOwnSocket(dir, e->d_name)) continue;
    const auto addr = AddressIn(dir, name);
    if (!addr) continue;
    const ssize_t sent = ::sendto(sock.get(), datagram.data(), datagram.size(), MSG_DONTWAIT | MSG_NOSIGNAL,
                                  reinterpret_cast<const sockaddr*>(&*addr), sizeof *addr);
    // Nobody is bound to it any more: its process is gone.
    if (sent < 0 && errno == ECONNREFUSED) ::unlinkat(dir, e->d_name, 0);
  }
  ::closedir(d);
  return true;
}

}  // namespace fenwix::platform
