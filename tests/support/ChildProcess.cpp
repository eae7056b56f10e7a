#include "tests/support/ChildProcess.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace fenwix::test {
namespace {
std::map<std::string, ChildRole>& Roles() {
  static std::map<std::string, ChildRole> roles;
  return roles;
}
}  // namespace

bool RegisterChildRole(const std::string& name, ChildRole role) {
  // Test files of a module share one program: two roles of one name would silently
  // run the wrong child.
  if (!Roles().emplace(name, std::move(role)).second) {
    std::fprintf(stderr, "child role \"%s\" is registered twice in this test program\n", name.c_str());
    std::abort();
  }
  return true;
}

bool RunChildRoleIfAsked(int argc, char** argv, int& exitCode) {
  const char* role = std::getenv("FENWIX_CHILD_ROLE");
  if (!role || !*role) return false;
  auto it = Roles().find(role);
  if (it == Roles().end()) {
    exitCode = 97;
    return true;
  }
  std::vector<std::string> args(argv + 1, argv + argc);
  exitCode = it->second(args);
  return true;
}

Child& Child::operator=(Child&& other) noexcept {
  if (this != &other) {
    Kill();
    pid_ = other.pid_;
    other.pid_ = -1;
  }
  return *this;
}

Child::~Child() { Kill(); }

int Child::Wait(struct rusage* usage) {
  if (pid_ <= 0) return -1;
  int status = 0;
  while (wait4(pid_, &status, 0, usage) < 0) {
    if (errno != EINTR) break;
  }
  pid_ = -1;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

void Child::Kill() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  Wait();
}

Child StartChild(const std::string& role, const std::vector<std::string>& args) {
  std::vector<std::string> argvText{"/proc/self/exe"};
  argvText.insert(argvText.end(), args.begin(), args.end());
  std::vector<char*> argv;
  argv.reserve(argvText.size() + 1);
  for (auto& a : argvText) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    setenv("FENWIX_CHILD_ROLE", role.c_str(), 1);
    execv("/proc/self/exe", argv.data());
    _exit(98);
  }
  return Child(pid);
}

}  // namespace fenwix::test
