#include "platform/ipc/RuntimeFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/ipc/UniqueFd.h"

namespace fenwix::platform {
namespace {

struct Folders {
  UniqueFd locks;
  UniqueFd broadcast;
  std::filesystem::path root;
};

// The base: $XDG_RUNTIME_DIR when it is private to us, else our folder in /tmp.
UniqueFd OpenBase(std::filesystem::path& path) {
  if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); xdg && xdg[0] == '/') {
    UniqueFd fd(OpenPrivateFolder(AT_FDCWD, xdg, false));
    if (fd.valid()) {
      path = xdg;
      return fd;
    }
  }
  const std::string own = "fenwix-" + std::to_string(geteuid());
  UniqueFd tmp(::open("/tmp", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!tmp.valid()) return {};
  UniqueFd fd(OpenPrivateFolder(tmp.get(), own, true));
  if (fd.valid()) path = std::filesystem::path("/tmp") / own;
  return fd;
}

Folders OpenFolders() {
  Folders f;
  std::filesystem::path base;
  UniqueFd baseFd = OpenBase(base);
  if (!baseFd.valid()) return f;
  UniqueFd root(OpenPrivateFolder(baseFd.get(), "fenwix", true));
  if (!root.valid()) return f;
  UniqueFd locks(OpenPrivateFolder(root.get(), "locks", true));
  UniqueFd broadcast(OpenPrivateFolder(root.get(), "broadcast", true));
  if (!locks.valid() || !broadcast.valid()) return f;
  f.locks = std::move(locks);
  f.broadcast = std::move(broadcast);
  f.root = base / "fenwix";
  return f;
}

const Folders& TheFolders() {
  static const Folders folders = OpenFolders();
  return folders;
}

}  // namespace

int OpenPrivateFolder(int parentFd, const std::string& name, bool create) {
  if (name.empty()) return -1;
  if (create && ::mkdirat(parentFd, name.c_str(), 0700) != 0 && errno != EEXIST) return -1;
  UniqueFd fd(::openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd.valid()) return -1;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISDIR(st.st_mode)) return -1;
  if (st.st_uid != geteuid() || (st.st_mode & (S_IRWXG | S_IRWXO)) != 0) return -1;
  return fd.release();
}

int RuntimeFolderFd(RuntimePart part) {
  const Folders& f = TheFolders();
  return part == RuntimePart::Locks ? f.locks.get() : f.broadcast.get();
}

std::filesystem::path RuntimeFolderPath(RuntimePart part) {
  const Folders& f = TheFolders();
  if (f.root.empty()) return {};
  return f.root / (part == RuntimePart::Locks ? "locks" : "broadcast");
}

}  // namespace fenwix::platform
