#pragma once
// The user's private runtime folder that holds the lock files of named mutexes and
// events and the sockets of broadcasts: "fenwix" in $XDG_RUNTIME_DIR, or, when that
// is unset or not private, in "/tmp/fenwix-<uid>". Every folder on the way is checked
// to be a real folder (no symbolic link) owned by this user with no access for others.

#include <filesystem>
#include <string>

namespace fenwix::platform {

enum class RuntimePart { Locks, Broadcast };

// An open descriptor of that part of the runtime folder (kept for the process's
// life), or -1 when no private folder can be had.
int RuntimeFolderFd(RuntimePart part);
// The path of that part, for messages and tests; empty when unusable.
std::filesystem::path RuntimeFolderPath(RuntimePart part);
// Why there is no private runtime folder, naming the folder refused and what to do;
// empty when there is one. Without it no named mutex can be held, so a program that
// finds a drive "busy" shows this instead.
std::string RuntimeFolderProblem();
// The same check with the given $XDG_RUNTIME_DIR (may be null) and temporary folder,
// for tests; folders it makes stay.
std::string RuntimeFolderProblemFor(const char* xdg, const std::filesystem::path& tmpRoot);

// Opens the folder `name` inside parentFd (AT_FDCWD for an absolute name), making it
// with mode 0700 when create is set, and answers its descriptor when it is a folder
// owned by this user with no group or other access; -1 otherwise.
int OpenPrivateFolder(int parentFd, const std::string& name, bool create);

}  // namespace fenwix::platform
