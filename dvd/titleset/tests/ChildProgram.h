#pragma once
// Outside programs run by the DVD-Video fixtures, started with posix_spawn. Qt's
// QProcess starts children with vfork semantics (clone with CLONE_VM): the child runs
// intercepted C library calls on the parent's memory, which corrupts ThreadSanitizer's
// state of the parent and makes it report races on mutex-guarded data afterwards. The
// C library's posix_spawn child runs none of them.

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace dvdtest {

struct ChildResult {
  bool finished = false;  // exited by itself within the time allowed
  int exitCode = -1;
  std::string out, err;
};

// Runs program (looked up on PATH) with args in cwd (the current folder when empty),
// its environment the process's own with env added; killed after timeoutMs.
ChildResult RunChild(const std::string& program, const std::vector<std::string>& args, const std::filesystem::path& cwd,
                     const std::map<std::string, std::string>& env, int timeoutMs);

}  // namespace dvdtest
