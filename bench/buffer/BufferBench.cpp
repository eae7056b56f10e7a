// Tarvex's ring buffer (2048-byte sectors, 1600 slots, blocks of 16) moving an image
// stream into a sink that takes sectors as fast as it can, against the same image
// stream read alone in blocks of 16 sectors, into one block and into a ring of the
// buffer's size. The buffer should cost nothing: its rate should stay at 0.9 or more
// of the plain read (the paired case gives both ratios).
//
// Size: FENWIX_BENCH_BUFFER_MIB (256) MiB in 64 files; the tree lives under /tmp and
// goes at exit. The image's structures are built again (untimed) before each pass,
// since a stream deletes its cache file when it goes.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "apps/engine/buffer/Buffer.h"
#include "bench/support/PairedRatios.h"
#include "foundation/system/LongPath.h"
#include "image/tree/ImageStream.h"
#include "image/tree/ImageTree.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFiles = 64;

int64_t Mib() {
  const char* text = std::getenv("FENWIX_BENCH_BUFFER_MIB");
  return text && *text ? std::strtoll(text, nullptr, 10) : 256;
}

struct TImage {
  fs::path dir = fs::temp_directory_path() / ("fenwix_bench_buffer_" + std::to_string(::getpid()));
  fs::path cache = dir.string() + ".cache";
  int64_t bytes = 0;
  TImageTree tree;

  TImage() {
    fs::create_directories(dir);
    std::mt19937_64 rng(7);
    std::vector<char> noise(1 << 20);
    for (char& c : noise) c = static_cast<char>(rng());
    const int64_t perFile = (Mib() << 20) / kFiles;
    for (int i = 0; i < kFiles; ++i) {
      const fs::path p = dir / ("track " + std::to_string(i) + ".dat");
      const int fd = ::open(p.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
      if (fd < 0) std::abort();
      for (int64_t done = 0; done < perFile; done += static_cast<int64_t>(noise.size()))
        if (::write(fd, noise.data(), noise.size()) != static_cast<ssize_t>(noise.size())) std::abort();
      ::close(fd);
    }
    tree.IncludeUdf = false;
    for (const auto& e : fs::directory_iterator(dir)) {
      const QString name = QString::fromStdString(e.path().string());
      TFindData fd;
      if (!FindFirstFileLong(name, fd)) std::abort();
      tree.rootdir().AddFile(name, fd);
    }
  }
  ~TImage() {
    fs::remove_all(dir);
    fs::remove(cache);
  }
  std::unique_ptr<TImageStream> Stream(benchmark::State& state) {
    state.PauseTiming();
    if (!tree.BuildStructures(QString::fromStdString(cache.string()), true)) std::abort();
    auto stream = std::make_unique<TImageStream>(tree, QString::fromStdString(cache.string()));
    state.ResumeTiming();
    return stream;
  }
};

TImage& Image() {
  static TImage image;
  return image;
}

// The bench thread plays the window's loop: it runs what the buffer posts.
class LoopPoster : public IBufferPoster {
 public:
  void PostToOwner(std::function<void()> call) override {
    {
      std::lock_guard guard(lock_);
      calls_.push_back(std::move(call));
    }
    wake_.notify_all();
  }
  void RunUntil(const bool& done) {
    while (!done) {
      std::unique_lock lock(lock_);
      wake_.wait(lock, [this] { return !calls_.empty(); });
      auto call = std::move(calls_.front());
      calls_.pop_front();
      lock.unlock();
      call();
    }
  }

 private:
  std::mutex lock_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> calls_;
};

// Reads the stream to its end in blocks of 16 sectors; false when it ends short.
bool ReadAlone(TImageStream& stream, int64_t& moved) {
  std::vector<uint8_t> block(size_t{16} * 2048);
  const int64_t expected = moved + stream.GetSize();
  for (int64_t n; (n = stream.Read(block.data(), static_cast<int64_t>(block.size()))) > 0;) {
    benchmark::DoNotOptimize(block.data());
    moved += n;
  }
  return moved == expected;
}

// The same read into the rotating blocks of a ring as large as the buffer's: the least
// the buffer's reader does, its stores leaving the cache alike. A 32 KB block stays in
// the cache, so beside it the buffer also pays for memory traffic the plain read skips.
bool ReadAloneIntoRing(TImageStream& stream, int64_t& moved) {
  constexpr int64_t kBlock = int64_t{16} * 2048, kRing = int64_t{1600} * 2048;
  static std::vector<uint8_t> ring(kRing);
  const int64_t expected = moved + stream.GetSize();
  int64_t at = 0;
  for (int64_t n; (n = stream.Read(ring.data() + at, kBlock)) > 0;) {
    benchmark::DoNotOptimize(ring.data() + at);
    moved += n;
    at = (at + kBlock) % kRing;
  }
  return moved == expected;
}

// Moves the stream through the buffer into a sink; an empty text when every sector came.
std::string ThroughBuffer(TBuffer& buffer, LoopPoster& poster, TImageStream& stream, int64_t& moved) {
  const int32_t sectors = static_cast<int32_t>(stream.GetSize() / 2048);
  buffer.OnQuerySector = [&](TBuffer&, uint8_t* data, int32_t& count, int32_t, bool& final) {
    const int64_t n = stream.Read(data, int64_t{count} * 2048);
    count = static_cast<int32_t>(n / 2048);
    if (count == 0) final = true;
  };
  buffer.OnWriteSector = [&](TBuffer&, uint8_t* data, int32_t& count, int32_t, bool&) {
    benchmark::DoNotOptimize(data);
    moved += int64_t{count} * 2048;
  };
  bool stopped = false, aborted = false;
  buffer.OnStop = [&](TBuffer&, bool a) {
    stopped = true;
    aborted = a;
  };
  buffer.SetSectorIndexMin(0);
  buffer.SetSectorIndexMax(sectors);
  // Taken before Start: the writer may be under way before Start returns.
  const int64_t before = moved;
  if (!buffer.Start(true)) return "buffer did not start";
  poster.RunUntil(stopped);
  if (aborted) return "buffer aborted";
  if (moved - before != int64_t{sectors} * 2048) return "sectors lost";
  return {};
}

void BM_ImageStreamAlone(benchmark::State& state) {
  int64_t moved = 0;
  for (auto _ : state) {
    auto stream = Image().Stream(state);
    if (!ReadAlone(*stream, moved)) {
      state.SkipWithError("image read short");
      break;
    }
  }
  state.SetBytesProcessed(moved);
}

void BM_ImageStreamAloneIntoRing(benchmark::State& state) {
  int64_t moved = 0;
  for (auto _ : state) {
    auto stream = Image().Stream(state);
    if (!ReadAloneIntoRing(*stream, moved)) {
      state.SkipWithError("image read short");
      break;
    }
  }
  state.SetBytesProcessed(moved);
}

void BM_ImageStreamThroughBuffer(benchmark::State& state) {
  LoopPoster poster;
  TBuffer buffer(poster, 2048, 1600, 16);
  int64_t moved = 0;
  for (auto _ : state) {
    auto stream = Image().Stream(state);
    if (const std::string error = ThroughBuffer(buffer, poster, *stream, moved); !error.empty()) {
      state.SkipWithError(error.c_str());
      break;
    }
  }
  state.SetBytesProcessed(moved);
}

// Rounds of three passes back to back (the plain read into one block, the read into a
// ring, the buffer): load from elsewhere on the machine falls on all alike. Counters:
// the median and the least of the per-round rate ratios, buffer / plain read
// ("ratio_") and buffer / read into a ring ("ring_ratio_").
void BM_BufferAgainstPlainReadPaired(benchmark::State& state) {
  LoopPoster poster;
  TBuffer buffer(poster, 2048, 1600, 16);
  std::vector<double> ours, plainRates, ringRates;
  const auto rate = [](auto from, auto to) { return 1 / std::chrono::duration<double>(to - from).count(); };
  for (auto _ : state) {
    int64_t moved = 0;
    auto plain = Image().Stream(state);
    const auto t0 = std::chrono::steady_clock::now();
    if (!ReadAlone(*plain, moved)) {
      state.SkipWithError("image read short");
      break;
    }
    const auto t1 = std::chrono::steady_clock::now();
    plain.reset();
    auto ring = Image().Stream(state);
    const auto t2 = std::chrono::steady_clock::now();
    if (!ReadAloneIntoRing(*ring, moved)) {
      state.SkipWithError("image read short");
      break;
    }
    const auto t3 = std::chrono::steady_clock::now();
    ring.reset();
    auto buffered = Image().Stream(state);
    const auto t4 = std::chrono::steady_clock::now();
    if (const std::string error = ThroughBuffer(buffer, poster, *buffered, moved); !error.empty()) {
      state.SkipWithError(error.c_str());
      break;
    }
    const auto t5 = std::chrono::steady_clock::now();
    plainRates.push_back(rate(t0, t1));
    ringRates.push_back(rate(t2, t3));
    ours.push_back(rate(t4, t5));
  }
  const fenwix::bench::TRatios plain = fenwix::bench::PairRatios(ours, plainRates);
  const fenwix::bench::TRatios ring = fenwix::bench::PairRatios(ours, ringRates);
  state.counters["ratio_median"] = plain.median;
  state.counters["ratio_min"] = plain.min;
  state.counters["ring_ratio_median"] = ring.median;
  state.counters["ring_ratio_min"] = ring.min;
}

// The plain read runs first, so both find the files in the page cache.
BENCHMARK(BM_ImageStreamAlone)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ImageStreamAloneIntoRing)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ImageStreamThroughBuffer)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_BufferAgainstPlainReadPaired)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(9);

}  // namespace

BENCHMARK_MAIN();
