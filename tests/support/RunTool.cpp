#include "tests/support/RunTool.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <thread>

#include "tests/support/ChildProcess.h"

extern char** environ;

namespace fenwix::test {

namespace {

// Both ends close on exec; the child gets its end through a dup2 action.
struct Pipe {
  int fd[2] = {-1, -1};
  Pipe() {
    if (::pipe2(fd, O_CLOEXEC) != 0) fd[0] = fd[1] = -1;
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  ~Pipe() {
    for (int f : fd)
      if (f >= 0) ::close(f);
  }
  void CloseWriteEnd() {
    ::close(fd[1]);
    fd[1] = -1;
  }
};

struct SpawnAttributes {
  posix_spawnattr_t a;
  SpawnAttributes() {
    posix_spawnattr_init(&a);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&defaults, s);
    posix_spawnattr_setsigdefault(&a, &defaults);
    posix_spawnattr_setflags(&a, POSIX_SPAWN_SETSIGDEF);
  }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;
  ~SpawnAttributes() { posix_spawnattr_destroy(&a); }
};

struct SpawnActions {
  posix_spawn_file_actions_t a;
  SpawnActions() { posix_spawn_file_actions_init(&a); }
  SpawnActions(const SpawnActions&) = delete;
  SpawnActions& operator=(const SpawnActions&) = delete;
  ~SpawnActions() { posix_spawn_file_actions_destroy(&a); }
};

// This process's environment with options' variables set over it.
std::vector<std::string> ChildEnvironment(const std::map<std::string, std::string>& env) {
  std::vector<std::string> text;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    if (!env.count(entry.substr(0, entry.find('=')))) text.push_back(entry);
  }
  for (const auto& [name, value] : env) text.push_back(std::string(name).append("=").append(value));
  return text;
}

std::vector<char*> Pointers(std::vector<std::string>& text) {
  std::vector<char*> p;
  p.reserve(text.size() + 1);
  for (std::string& t : text) p.push_back(t.data());
  p.push_back(nullptr);
  return p;
}

// Reads the pipes together until both close, so a child that fills one never blocks;
// false when the deadline passed first.
bool Drain(std::vector<std::pair<int, std::string*>> sources, std::chrono::steady_clock::time_point deadline) {
  std::vector<pollfd> fds;
  fds.reserve(sources.size());
  for (const auto& [fd, sink] : sources) fds.push_back({fd, POLLIN, 0});
  std::size_t open = fds.size();
  while (open > 0) {
    using std::chrono::milliseconds;
    const auto left = std::chrono::duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    const int n = ::poll(fds.data(), fds.size(), static_cast<int>(left.count()));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    for (std::size_t i = 0; i < fds.size(); ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buf[65536];
      const ssize_t got = ::read(fds[i].fd, buf, sizeof buf);
      if (got > 0) {
        sources[i].second->append(buf, static_cast<std::size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        fds[i].fd = -1;
        --open;
      }
    }
  }
  return true;
}

}  // namespace

ToolResult RunTool(const std::vector<std::string>& argv, const ToolOptions& options) {
  ToolResult result;
  if (argv.empty()) {
    result.err = "no program to run";
    return result;
  }
  Pipe out, err;
  if (out.fd[0] < 0 || err.fd[0] < 0) {
    result.err = std::string("pipe: ") + std::strerror(errno);
    return result;
  }
  SpawnActions actions;
  posix_spawn_file_actions_addopen(&actions.a, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (options.outFile.empty())
    posix_spawn_file_actions_adddup2(&actions.a, out.fd[1], STDOUT_FILENO);
  else
    posix_spawn_file_actions_addopen(&actions.a, STDOUT_FILENO, options.outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
  posix_spawn_file_actions_adddup2(&actions.a, options.mergeErr ? STDOUT_FILENO : err.fd[1], STDERR_FILENO);
  if (!options.cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions.a, options.cwd.c_str());

  std::vector<std::string> argText = argv, envText = ChildEnvironment(options.env);
  std::vector<char*> args = Pointers(argText), envp = Pointers(envText);
  SpawnAttributes attributes;
  pid_t pid = -1;
  if (const int e = posix_spawnp(&pid, argv[0].c_str(), &actions.a, &attributes.a, args.data(), envp.data()); e != 0) {
    result.err = "cannot start " + argv[0] + ": " + std::strerror(e);
    return result;
  }
  Child child(pid);
  out.CloseWriteEnd();
  err.CloseWriteEnd();
  if (options.started) options.started(pid);

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(options.timeoutMs);
  std::vector<std::pair<int, std::string*>> sources{{err.fd[0], &result.err}};
  if (options.outFile.empty()) sources.emplace_back(out.fd[0], &result.out);
  if (!Drain(sources, deadline)) {
    child.Kill();
    result.err += "\n" + argv[0] + " was killed after " + std::to_string(options.timeoutMs) + " ms";
    return result;
  }
  rusage usage{};
  result.code = child.Wait(&usage);
  result.finished = true;
  result.peakKiB = usage.ru_maxrss;
  return result;
}

ToolResult RunToolStoppedWhen(const std::vector<std::string>& argv, const ToolOptions& options,
                              const std::function<bool()>& ready, const std::function<void(int pid)>& stop,
                              bool& stopped) {
  stopped = false;
  std::atomic<bool> ended{false};
  std::thread watch;
  ToolOptions watched = options;
  watched.started = [&](int pid) {
    watch = std::thread([&, pid] {
      while (!ended && !ready()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      if (ended) return;
      stopped = true;
      stop(pid);
    });
  };
  ToolResult result = RunTool(argv, watched);
  ended = true;
  if (watch.joinable()) watch.join();
  return result;
}

}  // namespace fenwix::test
