#pragma once
// What the ISO image benchmarks share: generated trees, timed runs in child processes
// (peak memory from wait4), outside tools started with an argument vector, and the
// copy floor (every file read and written into one file by a C loop). Every sink is a
// file in FENWIX_BENCH_IMAGE_SINK (/dev/shm, a tmpfs), deleted after each run;
// FENWIX_BENCH_IMAGE_SYNC=1 adds an fdatasync of the sink to every run.

#include <fcntl.h>
#include <ftw.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "tests/support/RunTool.h"

namespace fenwix::bench {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

inline int64_t EnvOr(const char* name, int64_t fallback) {
  const char* text = std::getenv(name);
  return text && *text ? std::strtoll(text, nullptr, 10) : fallback;
}

inline std::string EnvText(const char* name, const char* fallback) {
  const char* text = std::getenv(name);
  return text && *text ? text : fallback;
}

inline const std::string kSink = EnvText("FENWIX_BENCH_IMAGE_SINK", "/dev/shm");
inline const bool kSync = EnvOr("FENWIX_BENCH_IMAGE_SYNC", 0) != 0;

struct TTreeShape {
  std::string name;
  int64_t files, dirs, minBytes, maxBytes;
  bool colliding;
  // Data files by default: a name with a media extension (".dat" is MPEG video) makes
  // Tarvex probe the file for the audio-CD offer, which is a cost of its own.
  std::string extension = ".bin";
};

// "big" 2 GiB in 5 000 files and 300 folders (blocks of one noise buffer, no holes),
// "small" 20 000 files of 1-4 KiB, "collide" 8 000 files whose ISO 9660 names collide,
// "small100k" 100 000 files of 1-4 KiB, "small400k" 400 000 (for the time per file as
// the tree grows; run when asked for). "dat20k" and "dat100k" are the small trees named
// as MPEG files (".dat" is Video CD), which an audio-CD offer would open one by one;
// "txt20k" and "txt100k" the same named as text, which no offer looks into.
inline const std::vector<TTreeShape> kImageTrees = {
    {"big", 5000, 300, 0, 2 * (int64_t{2048} << 20) / 5000, false},
    {"small", 20000, 200, 1024, 4096, false},
    {"collide", 8000, 1, 1024, 4096, true},
    {"small100k", 100000, 1000, 1024, 4096, false},
    {"small400k", 400000, 4000, 1024, 4096, false},
    {"dat20k", 20000, 200, 1024, 4096, false, ".dat"},
    {"dat100k", 100000, 1000, 1024, 4096, false, ".dat"},
    {"txt20k", 20000, 200, 1024, 4096, false, ".txt"},
    {"txt100k", 100000, 1000, 1024, 4096, false, ".txt"},
};

struct TTree {
  TTreeShape shape;
  fs::path dir;
  int64_t bytes = 0;
};

inline TTree MakeTree(const TTreeShape& shape) {
  TTree t{shape, fs::temp_directory_path() / ("fenwix_bench_image_" + std::to_string(::getpid()) + "_" + shape.name)};
  fs::create_directories(t.dir);
  std::vector<fs::path> folders{t.dir};
  std::mt19937_64 rng(42);
  for (int64_t i = 1; i < shape.dirs; ++i) {
    folders.push_back(folders[rng() % folders.size()] / ("folder " + std::to_string(i)));
    fs::create_directories(folders.back());
  }
  std::vector<char> noise(1 << 22);
  for (char& c : noise) c = static_cast<char>(rng());
  const std::string prefix = "a long file name whose first characters are the same in every file ";
  for (int64_t i = 0; i < shape.files; ++i) {
    const int64_t size =
        shape.minBytes + static_cast<int64_t>(rng() % static_cast<uint64_t>(shape.maxBytes - shape.minBytes + 1));
    const std::string name = (shape.colliding ? prefix : std::string("file ")) + std::to_string(i) + shape.extension;
    const fs::path p = folders[static_cast<std::size_t>(i) % folders.size()] / name;
    const int fd = ::open(p.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
    if (fd < 0) std::abort();
    for (int64_t done = 0; done < size;) {
      const int64_t n = std::min<int64_t>(size - done, static_cast<int64_t>(noise.size()) - 4096);
      if (::write(fd, noise.data() + (i * 4099) % 4096, static_cast<std::size_t>(n)) != n) std::abort();
      done += n;
    }
    ::close(fd);
    t.bytes += size;
  }
  return t;
}

inline std::string SinkPath(const char* who) {
  return kSink + "/fenwix_bench_image_" + std::to_string(::getpid()) + "_" + who;
}

struct TRun {
  double seconds = 0;
  double peakMiB = 0;
  bool ok = false;
};

// The runs of one contender over the rounds; failed once any of them failed.
struct TRunSeries {
  std::vector<double> seconds, peakMiB;
  bool failed = false;
  void Add(const TRun& r) {
    seconds.push_back(r.seconds);
    peakMiB.push_back(r.peakMiB);
    failed = failed || !r.ok;
  }
};

// Runs child() in a child process; its exit code 0 means success.
inline TRun InChild(const std::function<int()>& child) {
  TRun r;
  std::fflush(nullptr);  // or the child would print the parent's buffered lines again
  const auto start = Clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(child());
  int status = 0;
  struct rusage usage {};
  if (pid < 0 || ::wait4(pid, &status, 0, &usage) != pid) return r;
  r.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  r.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
  r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return r;
}

inline TRun Tool(const std::vector<std::string>& argv) {
  TRun r;
  const auto start = Clock::now();
  const auto run =
      fenwix::test::RunTool(argv, fenwix::test::ToolOptions().OutputFile("/dev/null").MergeErr().TimeoutMs(3600000));
  r.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  r.peakMiB = static_cast<double>(run.peakKiB) / 1024.0;
  r.ok = run.finished && run.code == 0;
  return r;
}

// The copy floor's state: nftw gives no context pointer.
inline int g_copyOut = -1;
inline std::vector<char> g_copyBuffer;

inline int CopyOne(const char* path, const struct stat*, int type, struct FTW*) {
  if (type != FTW_F) return 0;
  const int fd = ::open(path, O_RDONLY);
  if (fd < 0) return 1;
  for (ssize_t n; (n = ::read(fd, g_copyBuffer.data(), g_copyBuffer.size())) > 0;)
    if (::write(g_copyOut, g_copyBuffer.data(), static_cast<std::size_t>(n)) != n) return 1;
  ::close(fd);
  return 0;
}

inline int CopyFloor(const TTree& t, const std::string& out) {
  g_copyOut = ::open(out.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
  if (g_copyOut < 0) return 4;
  g_copyBuffer.resize(1 << 20);
  if (::nftw(t.dir.c_str(), CopyOne, 64, FTW_PHYS) != 0) return 5;
  ::close(g_copyOut);
  return 0;
}

// One timed run writing into the sink, synced afterwards within the time when asked;
// the sink goes once the run has ended.
inline TRun Timed(const char* who, const std::function<TRun(const std::string&)>& run) {
  const std::string out = SinkPath(who);
  const auto start = Clock::now();
  TRun r = run(out);
  if (kSync) {
    const int fd = ::open(out.c_str(), O_WRONLY);
    if (fd >= 0) ::fdatasync(fd);
    ::close(fd);
    r.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  }
  ::unlink(out.c_str());
  return r;
}

inline TRun TimedTool(const char* who, std::vector<std::string> args, const TTree& t) {
  return Timed(who, [&](const std::string& out) {
    args.insert(args.end(), {"-o", out, t.dir.string()});
    return Tool(args);
  });
}

// The builder or the copy floor, in a child process of its own.
inline TRun TimedInChild(const char* who, const std::function<int(const std::string&)>& run) {
  return Timed(who, [&](const std::string& out) { return InChild([&] { return run(out); }); });
}

}  // namespace fenwix::bench
