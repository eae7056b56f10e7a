#pragma once
// The files behind named mutexes, events and shared uses, in the locks part of the
// runtime folder. A process holding a handle of a named object keeps a shared flock
// on the object's presence file; the object exists while anyone holds that lock.
// Creating, opening and finding an object happen under one folder-wide guard lock, so
// two processes never both create the same object; a shared use changes its lock
// under it too.

#include <QString>
#include <string>

#include "platform/ipc/UniqueFd.h"

namespace fenwix::platform {

// A safe file name for an object name: ASCII letters, digits, '_' and '-' stay, every
// other byte of the UTF-8 form becomes %XX (so no "/", no leading "."), and a name too
// long for a file name is shortened and completed with its SHA-256.
std::string LockFileName(const QString& name);

// Opens a file of the locks folder, creating it (mode 0600) when asked; only a
// regular file of this user is accepted (never a symbolic link).
UniqueFd OpenLockFile(const std::string& fileName, bool create);

// flock, retried when interrupted.
bool Flock(int fd, int operation);

// Holds the folder-wide guard lock for its lifetime.
class LockGuard {
 public:
  LockGuard();
  bool ok() const { return fd_.valid(); }

 private:
  UniqueFd fd_;
};

enum class Presence { Created, Existing, Failed };

// Under the guard: takes the shared presence lock on fd and tells whether any other
// process held it before (Existing) or none did (Created).
Presence JoinPresence(int fd);
// Under the guard: whether any process holds the presence lock on fd.
bool IsPresent(int fd);

// Under the guard: opens the presence file fileName into fd, creating it, and joins it
// (JoinPresence); Failed when it cannot be opened.
Presence CreatePresence(const std::string& fileName, UniqueFd& fd);
// Under the guard: the existing presence file fileName, joined, when some process
// holds the object; an invalid descriptor when none does or the file cannot be used.
UniqueFd OpenPresence(const std::string& fileName);

}  // namespace fenwix::platform
