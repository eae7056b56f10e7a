#pragma once
// Cross-process tests: a test binary starts itself again as a child that runs one
// registered role, so two real processes share the registry, mutexes or a drive.
//
//   FENWIX_CHILD_ROLE(hold_mutex) { ...; return 0; }   // the child's side
//   auto child = fenwix::test::StartChild("hold_mutex", {"arg"});
//   EXPECT_EQ(child.Wait(), 0);

#include <sys/resource.h>

#include <functional>
#include <string>
#include <vector>

namespace fenwix::test {

using ChildRole = std::function<int(const std::vector<std::string>& args)>;

bool RegisterChildRole(const std::string& name, ChildRole role);

// Runs the role named in FENWIX_CHILD_ROLE when this process is a child; returns
// true (and sets exitCode) when it was one.
bool RunChildRoleIfAsked(int argc, char** argv, int& exitCode);

class Child {
 public:
  Child() = default;
  explicit Child(int pid) : pid_(pid) {}
  Child(Child&& other) noexcept : pid_(other.pid_) { other.pid_ = -1; }
  Child& operator=(Child&& other) noexcept;
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child();

  int pid() const { return pid_; }
  // Waits for the child and returns its exit code (128 + signal when killed); usage,
  // when given, receives the child's resource use.
  int Wait(struct rusage* usage = nullptr);
  // Sends SIGKILL and reaps the child.
  void Kill();

 private:
  int pid_ = -1;
};

// Starts this test binary again as a child running the named role.
Child StartChild(const std::string& role, const std::vector<std::string>& args = {});

}  // namespace fenwix::test

#define FENWIX_CHILD_ROLE(name)                                            \
  static int fenwixChildRole_##name(const std::vector<std::string>& args); \
  static const bool fenwixChildRoleRegistered_##name =                     \
      ::fenwix::test::RegisterChildRole(#name, fenwixChildRole_##name);    \
  static int fenwixChildRole_##name([[maybe_unused]] const std::vector<std::string>& args)
