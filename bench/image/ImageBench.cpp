// Making an ISO 9660 + Joliet image of a generated tree: this builder (scan, build,
// stream into an ISO file) against xorriso -as mkisofs -J, genisoimage -J and a plain
// read of every file, in one run, and the same over a tree of many small files.
//
// Sizes: FENWIX_BENCH_IMAGE_FILES (5000) files in FENWIX_BENCH_IMAGE_DIRS (300)
// folders, FENWIX_BENCH_IMAGE_MIB (2048) in all; FENWIX_BENCH_IMAGE_SMALL (20000) files
// of 4 KiB. FENWIX_BENCH_IMAGE_SPARSE=1 makes the big tree's files sparse (for memory
// figures on trees larger than the page cache); FENWIX_BENCH_IMAGE_OUT: see TTrees.
// Trees live under /tmp and go at exit.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <QProcess>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "foundation/system/LongPath.h"
#include "image/tree/ImageStream.h"
#include "image/tree/ImageTree.h"

namespace {

namespace fs = std::filesystem;

int64_t EnvOr(const char* name, int64_t fallback) {
  const char* text = std::getenv(name);
  return text && *text ? std::strtoll(text, nullptr, 10) : fallback;
}

struct TTree {
  fs::path dir;
  int64_t bytes = 0;
  int64_t files = 0;
};

TTree MakeTree(const std::string& name, int64_t files, int64_t dirs, int64_t totalBytes, bool sparse) {
  TTree t;
  t.dir = fs::temp_directory_path() / ("fenwix_bench_image_" + std::to_string(::getpid()) + "_" + name);
  std::vector<fs::path> folders{t.dir};
  std::mt19937_64 rng(42);
  for (int64_t i = 1; i < dirs; ++i) {
    const fs::path parent = folders[rng() % folders.size()];
    folders.push_back(parent / ("folder " + std::to_string(i)));
    fs::create_directories(folders.back());
  }
  std::vector<char> noise(1 << 22);
  for (char& c : noise) c = static_cast<char>(rng());
  const int64_t mean = totalBytes / files;
  for (int64_t i = 0; i < files; ++i) {
    // Sizes spread from 0 to twice the mean.
    const int64_t size = files == 1 ? mean : static_cast<int64_t>(rng() % static_cast<uint64_t>(2 * mean + 1));
    const fs::path p = folders[static_cast<std::size_t>(i) % folders.size()] / ("file " + std::to_string(i) + ".dat");
    const int fd = ::open(p.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
    if (fd < 0) std::abort();
    if (sparse) {
      if (::ftruncate(fd, size) != 0) std::abort();
    } else {
      for (int64_t done = 0; done < size;) {
        const int64_t n = std::min<int64_t>(size - done, static_cast<int64_t>(noise.size()) - 4096);
        if (::write(fd, noise.data() + (i * 4099) % 4096, static_cast<std::size_t>(n)) != n) std::abort();
        done += n;
      }
    }
    ::close(fd);
    t.bytes += size;
  }
  t.files = files;
  return t;
}

void Scan(TDirEntry& dir, const fs::path& folder) {
  for (const auto& e : fs::directory_iterator(folder)) {
    const QString name = QString::fromStdString(e.path().string());
    TFindData fd;
    if (!FindFirstFileLong(name, fd)) std::abort();
    if (e.is_directory())
      Scan(*dir.AddDir(fd), e.path());
    else
      dir.AddFile(name, fd);
  }
}

struct TTrees {
  TTree big, small;
  // FENWIX_BENCH_IMAGE_OUT names another image file (for example /dev/null for memory
  // figures on trees larger than the disk wants to hold); it is never removed.
  const char* given = std::getenv("FENWIX_BENCH_IMAGE_OUT");
  fs::path out = given && *given ? fs::path(given)
                                 : fs::temp_directory_path() / ("fenwix_bench_image_" + std::to_string(::getpid()) + ".iso");
  fs::path cache = fs::temp_directory_path() / ("fenwix_bench_image_" + std::to_string(::getpid()) + ".cache");
  TTrees() {
    big = MakeTree("big", EnvOr("FENWIX_BENCH_IMAGE_FILES", 5000), EnvOr("FENWIX_BENCH_IMAGE_DIRS", 300),
                   EnvOr("FENWIX_BENCH_IMAGE_MIB", 2048) << 20, EnvOr("FENWIX_BENCH_IMAGE_SPARSE", 0) != 0);
    small = MakeTree("small", EnvOr("FENWIX_BENCH_IMAGE_SMALL", 20000), 200, EnvOr("FENWIX_BENCH_IMAGE_SMALL", 20000) * 4096, false);
  }
  ~TTrees() {
    fs::remove_all(big.dir);
    fs::remove_all(small.dir);
    if (!(given && *given)) fs::remove(out);
  }
};

TTrees& Trees() {
  static TTrees trees;
  return trees;
}

const TTree& Pick(const benchmark::State& state) { return state.range(0) == 0 ? Trees().big : Trees().small; }

void Report(benchmark::State& state, const TTree& t) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * t.bytes);
  state.counters["files/s"] = benchmark::Counter(static_cast<double>(t.files) * static_cast<double>(state.iterations()),
                                                 benchmark::Counter::kIsRate);
}

void BM_FenwixBuilder(benchmark::State& state) {
  const TTree& t = Pick(state);
  const QString cache = QString::fromStdString(Trees().cache.string());
  std::vector<uint8_t> buffer(4 << 20);
  for (auto _ : state) {
    TImageTree tree;
    tree.IncludeIso = tree.IncludeJoliet = true;
    tree.IncludeIsoFileVersion = true;
    Scan(tree.rootdir(), t.dir);
    if (!tree.BuildStructures(cache, true)) state.SkipWithError("build failed");
    TImageStream stream(tree, cache);
    const int fd = ::open(Trees().out.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
    for (int64_t n; (n = stream.Read(buffer.data(), static_cast<int64_t>(buffer.size()))) > 0;)
      if (::write(fd, buffer.data(), static_cast<std::size_t>(n)) != n) state.SkipWithError("write failed");
    ::close(fd);
  }
  Report(state, t);
}

void RunTool(benchmark::State& state, const QString& program, const QStringList& args) {
  const TTree& t = Pick(state);
  for (auto _ : state) {
    QProcess p;
    p.start(program, args + QStringList{"-o", QString::fromStdString(Trees().out.string()),
                                        QString::fromStdString(t.dir.string())});
    if (!p.waitForFinished(-1) || p.exitCode() != 0) state.SkipWithError(p.readAllStandardError().constData());
  }
  Report(state, t);
}

void BM_XorrisoMkisofs(benchmark::State& state) { RunTool(state, "xorriso", {"-as", "mkisofs", "-quiet", "-J"}); }
void BM_Genisoimage(benchmark::State& state) { RunTool(state, "genisoimage", {"-quiet", "-J"}); }

void BM_PlainRead(benchmark::State& state) {
  const TTree& t = Pick(state);
  std::vector<char> buffer(1 << 20);
  for (auto _ : state) {
    for (const auto& e : fs::recursive_directory_iterator(t.dir)) {
      if (!e.is_regular_file()) continue;
      const int fd = ::open(e.path().c_str(), O_RDONLY);
      while (::read(fd, buffer.data(), buffer.size()) > 0) {
      }
      ::close(fd);
    }
  }
  Report(state, t);
}

// Arg 0: the big tree, 1: the tree of small files. The plain read runs first, so that
// every contender finds the files in the page cache.
BENCHMARK(BM_PlainRead)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_FenwixBuilder)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_XorrisoMkisofs)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Genisoimage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
