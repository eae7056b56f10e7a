// Making an ISO 9660 + Joliet image of generated trees: this builder (the product's
// ScanList, build, stream) against genisoimage -J, xorriso -as mkisofs -J and a
// plain copy floor (every file read and written into one file by a C loop).
//
// Every run is a child process of its own, timed from its start to its exit, with its
// peak memory taken from wait4 (the outside tools are started with an argument vector,
// their output discarded). Runs go in interleaved pairs (builder, genisoimage,
// xorriso, copy floor, again); the median and smallest per-pair ratio (builder /
// other) are printed per tree. Every sink is a file in FENWIX_BENCH_IMAGE_SINK
// (/dev/shm, a tmpfs), deleted after each run; FENWIX_BENCH_IMAGE_SYNC=1 adds an
// fdatasync of the sink to every run.
//
// Trees (under /tmp, removed at exit): "big" 2 GiB in 5 000 files and 300 folders,
// "small" 20 000 files of 1-4 KiB, "collide" 8 000 files whose ISO 9660 names
// collide (genisoimage gets -joliet-long there), "small100k" 100 000 files of
// 1-4 KiB. FENWIX_BENCH_IMAGE_TREES picks some (comma-separated names), and
// FENWIX_BENCH_IMAGE_PAIRS (3) sets the number of pairs.

#include <fcntl.h>
#include <ftw.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QString>
#include <QStringList>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "bench/support/PairedRatios.h"
#include "image/tree/ImageStream.h"
#include "image/tree/ImageTree.h"
#include "tests/support/RunTool.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

int64_t EnvOr(const char* name, int64_t fallback) {
  const char* text = std::getenv(name);
  return text && *text ? std::strtoll(text, nullptr, 10) : fallback;
}

std::string EnvText(const char* name, const char* fallback) {
  const char* text = std::getenv(name);
  return text && *text ? text : fallback;
}

const std::string kSink = EnvText("FENWIX_BENCH_IMAGE_SINK", "/dev/shm");
const bool kSync = EnvOr("FENWIX_BENCH_IMAGE_SYNC", 0) != 0;

struct TTreeShape {
  std::string name;
  int64_t files, dirs, minBytes, maxBytes;
  bool colliding;
};

struct TTree {
  TTreeShape shape;
  fs::path dir;
  int64_t bytes = 0;
};

TTree MakeTree(const TTreeShape& shape) {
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
    const std::string name =
        shape.colliding ? prefix + std::to_string(i) + ".dat" : "file " + std::to_string(i) + ".dat";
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

std::string SinkPath(const char* who) {
  return kSink + "/fenwix_bench_image_" + std::to_string(::getpid()) + "_" + who;
}

struct TRun {
  double seconds = 0;
  double peakMiB = 0;
  bool ok = false;
};

// Runs child() in a child process; its exit code 0 means success.
TRun InChild(const std::function<int()>& child) {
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

int Builder(const TTree& t, const std::string& out) {
  const std::string cachePath = out + ".cache";
  const QString cache = QString::fromStdString(cachePath);
  TImageTree tree;
  tree.IncludeUdf = false;
  tree.IncludeIso = tree.IncludeJoliet = true;
  tree.IncludeIsoFileVersion = true;
  if (!tree.ScanList({QString::fromStdString(t.dir.string())}, false, false)) return 2;
  if (!tree.BuildStructures(cache, true)) return 3;
  TImageStream stream(tree, cache);
  const int fd = ::open(out.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
  if (fd < 0) return 4;
  std::vector<uint8_t> buffer(4 << 20);
  for (int64_t n; (n = stream.Read(buffer.data(), static_cast<int64_t>(buffer.size()))) > 0;)
    if (::write(fd, buffer.data(), static_cast<std::size_t>(n)) != n) return 5;
  ::close(fd);
  ::unlink(cachePath.c_str());
  return 0;
}

TRun Tool(const std::vector<std::string>& argv) {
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
int g_copyOut = -1;
std::vector<char> g_copyBuffer;

int CopyOne(const char* path, const struct stat*, int type, struct FTW*) {
  if (type != FTW_F) return 0;
  const int fd = ::open(path, O_RDONLY);
  if (fd < 0) return 1;
  for (ssize_t n; (n = ::read(fd, g_copyBuffer.data(), g_copyBuffer.size())) > 0;)
    if (::write(g_copyOut, g_copyBuffer.data(), static_cast<std::size_t>(n)) != n) return 1;
  ::close(fd);
  return 0;
}

int CopyFloor(const TTree& t, const std::string& out) {
  g_copyOut = ::open(out.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
  if (g_copyOut < 0) return 4;
  g_copyBuffer.resize(1 << 20);
  if (::nftw(t.dir.c_str(), CopyOne, 64, FTW_PHYS) != 0) return 5;
  ::close(g_copyOut);
  return 0;
}

// One timed run writing into the sink, synced afterwards within the time when asked;
// the sink goes once the run has ended.
TRun Timed(const char* who, const std::function<TRun(const std::string&)>& run) {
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

TRun TimedTool(const char* who, std::vector<std::string> args, const TTree& t) {
  return Timed(who, [&](const std::string& out) {
    args.insert(args.end(), {"-o", out, t.dir.string()});
    return Tool(args);
  });
}

// The builder or the copy floor, in a child process of its own.
TRun TimedInChild(const char* who, const std::function<int(const std::string&)>& run) {
  return Timed(who, [&](const std::string& out) { return InChild([&] { return run(out); }); });
}

}  // namespace

int main() {
  const std::vector<TTreeShape> shapes = {
      {"big", 5000, 300, 0, 2 * (int64_t{2048} << 20) / 5000, false},
      {"small", 20000, 200, 1024, 4096, false},
      {"collide", 8000, 1, 1024, 4096, true},
      {"small100k", 100000, 1000, 1024, 4096, false},
  };
  const QStringList picked =
      QString::fromStdString(EnvText("FENWIX_BENCH_IMAGE_TREES", "big,small,collide,small100k")).split(u',');
  const int pairs = static_cast<int>(EnvOr("FENWIX_BENCH_IMAGE_PAIRS", 3));
  std::printf("sink %s%s, %d interleaved pairs, builder / other per pair\n", kSink.c_str(),
              kSync ? " with fdatasync" : "", pairs);
  fenwix::bench::PrintRatioHeader();
  for (const TTreeShape& shape : shapes) {
    if (!picked.contains(QString::fromStdString(shape.name))) continue;
    const TTree t = MakeTree(shape);
    const std::vector<std::string> jolietLong =
        shape.colliding ? std::vector<std::string>{"-joliet-long"} : std::vector<std::string>{};
    std::vector<std::string> genisoimage{"genisoimage", "-quiet", "-J"};
    genisoimage.insert(genisoimage.end(), jolietLong.begin(), jolietLong.end());
    const std::vector<std::string> xorriso{"xorriso", "-as", "mkisofs", "-quiet", "-J"};
    // One unmeasured copy first, so that every contender finds the files in the page cache.
    TimedInChild("warm", [&](const std::string& out) { return CopyFloor(t, out); });
    std::vector<double> ours, geniso, xorr, copy, oursMiB, genisoMiB;
    bool failed = false;
    for (int p = 0; p < pairs; ++p) {
      const TRun b = TimedInChild("builder", [&](const std::string& out) { return Builder(t, out); });
      const TRun g = TimedTool("genisoimage", genisoimage, t);
      const TRun x = TimedTool("xorriso", xorriso, t);
      const TRun c = TimedInChild("copy", [&](const std::string& out) { return CopyFloor(t, out); });
      failed = failed || !b.ok || !g.ok || !x.ok || !c.ok;
      ours.push_back(b.seconds);
      geniso.push_back(g.seconds);
      xorr.push_back(x.seconds);
      copy.push_back(c.seconds);
      oursMiB.push_back(b.peakMiB);
      genisoMiB.push_back(g.peakMiB);
    }
    const std::string what =
        shape.name + " (" + std::to_string(shape.files) + " files, " + std::to_string(t.bytes >> 20) + " MiB)";
    if (failed) std::printf("%s: a run failed\n", what.c_str());
    fenwix::bench::PrintRatioRow(what.c_str(), "genisoimage", ours, geniso, "s");
    fenwix::bench::PrintRatioRow(what.c_str(), "xorriso", ours, xorr, "s");
    fenwix::bench::PrintRatioRow(what.c_str(), "copy floor", ours, copy, "s");
    fenwix::bench::PrintRatioRow(what.c_str(), "genisoimage peak", oursMiB, genisoMiB, "Mi");
    fs::remove_all(t.dir);
  }
  return 0;
}
