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
  std::string problem;  // why there is none, naming the folder refused
};

std::string Refused(const std::filesystem::path& folder) {
  return "the runtime folder \"" + folder.string() +
         "\" is not a folder of this user closed to others (another user may have made it); set "
         "XDG_RUNTIME_DIR to a private folder of yours";
}

// The base: $XDG_RUNTIME_DIR when it is private to us, else our folder in tmpRoot.
UniqueFd OpenBase(const char* xdg, const std::filesystem::path& tmpRoot, std::filesystem::path& path,
                  std::string& problem) {
  if (xdg && xdg[0] == '/') {
    UniqueFd fd(OpenPrivateFolder(AT_FDCWD, xdg, false));
    if (fd.valid()) {
      path = xdg;
      return fd;
    }
  }
  const std::string own = "fenwix-" + std::to_string(geteuid());
  UniqueFd tmp(::open(tmpRoot.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  UniqueFd fd(tmp.valid() ? OpenPrivateFolder(tmp.get(), own, true) : -1);
  if (fd.valid())
    path = tmpRoot / own;
  else
    problem = Refused(tmpRoot / own);
  return fd;
}

Folders OpenFolders(const char* xdg, const std::filesystem::path& tmpRoot) {
  Folders f;
  std::filesystem::path base;
  UniqueFd baseFd = OpenBase(xdg, tmpRoot, base, f.problem);
  if (!baseFd.valid()) return f;
  UniqueFd root(OpenPrivateFolder(baseFd.get(), "fenwix", true));
  if (!root.valid()) {
    f.problem = Refused(base / "fenwix");
    return f;
  }
  UniqueFd locks(OpenPrivateFolder(root.get(), "locks", true));
  UniqueFd broadcast(OpenPrivateFolder(root.get(), "broadcast", true));
  if (!locks.valid() || !broadcast.valid()) {
    f.problem = Refused(base / "fenwix" / (locks.valid() ? "broadcast" : "locks"));
    return f;
  }
  f.locks = std::move(locks);
  f.broadcast = std::move(broadcast);
  f.root = base / "fenwix";
  return f;
}

const Folders& TheFolders() {
  static const Folders folders = OpenFolders(std::getenv("XDG_RUNTIME_DIR"), "/tmp");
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

std::string RuntimeFolderProblem() { return TheFolders().problem; }

std::string RuntimeFolderProblemFor(const char* xdg, const std::filesystem::path& tmpRoot) {
  return OpenFolders(xdg, tmpRoot).problem;
}

}  // namespace fenwix::platform
