// Sequential reading of a spanned cluster (base file and 1 GiB parts) through the
// cluster stream, against a plain read() loop over the same files, in one run.
// The files are sparse. Size: FENWIX_BENCH_PART_MIB (default 1024) per part and
// FENWIX_BENCH_PARTS (default 2) parts.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <QString>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/streams/FileClusterStream.h"

namespace {

namespace fs = std::filesystem;
constexpr int64_t kBlock = 1 << 20;

int64_t EnvOr(const char* name, int64_t fallback) {
  const char* text = std::getenv(name);
  return text && *text ? std::strtoll(text, nullptr, 10) : fallback;
}

struct ClusterFiles {
  fs::path dir;
  std::vector<fs::path> files;
  int64_t total = 0;

  ClusterFiles() {
    const int64_t part = EnvOr("FENWIX_BENCH_PART_MIB", 1024) << 20;
    const int64_t parts = EnvOr("FENWIX_BENCH_PARTS", 2);
    dir = fs::temp_directory_path() / ("fenwix_bench_streams_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    for (int64_t k = 0; k < parts; ++k) {
      char name[32];
      std::snprintf(name, sizeof name, k == 0 ? "x.cache" : "x.cac%02lld", static_cast<long long>(k - 1));
      files.push_back(dir / name);
      const int fd = ::open(files.back().c_str(), O_CREAT | O_RDWR | O_TRUNC, 0600);
      if (fd < 0 || ::ftruncate(fd, part) != 0) std::abort();
      ::close(fd);
      total += part;
    }
    // One pass first, so that neither contender pays for filling the page cache.
    std::vector<char> buffer(kBlock);
    for (const auto& file : files) {
      const int fd = ::open(file.c_str(), O_RDONLY);
      while (::read(fd, buffer.data(), kBlock) > 0) {
      }
      ::close(fd);
    }
  }
  ~ClusterFiles() { fs::remove_all(dir); }
};

ClusterFiles& Files() {
  static ClusterFiles files;
  return files;
}

void BM_ClusterStreamRead(benchmark::State& state) {
  auto& files = Files();
  std::vector<char> buffer(kBlock);
  for (auto _ : state) {
    auto stream = TFileCluster::CreateSpannedReaderStream(QString::fromStdString(files.files.front().string()));
    int64_t done = 0;
    while (const int64_t got = stream->Read(buffer.data(), kBlock)) done += got;
    if (done != files.total) state.SkipWithError("short cluster read");
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetBytesProcessed(state.iterations() * files.total);
}

void BM_PlainReadLoop(benchmark::State& state) {
  auto& files = Files();
  std::vector<char> buffer(kBlock);
  for (auto _ : state) {
    int64_t done = 0;
    for (const auto& file : files.files) {
      const int fd = ::open(file.c_str(), O_RDONLY);
      ssize_t got = 0;
      while ((got = ::read(fd, buffer.data(), kBlock)) > 0) done += got;
      ::close(fd);
    }
    if (done != files.total) state.SkipWithError("short plain read");
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetBytesProcessed(state.iterations() * files.total);
}

BENCHMARK(BM_PlainReadLoop)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ClusterStreamRead)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
