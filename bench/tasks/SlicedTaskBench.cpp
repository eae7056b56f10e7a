// The pool's overhead beside a minimal condition-variable pool with as many threads,
// measured in interleaved rounds: a synchronous single task (round trip) and a
// synchronous task of 8 slices of trivial work. Prints the time per job and the
// median and smallest per-round ratio (ours / minimal). The same pool with its
// workers left unpinned shows what pinning costs on a loaded machine.
//
// FENWIX_BENCH_TASK_ROUNDS (31) rounds of FENWIX_BENCH_TASK_JOBS (2000) jobs each.

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "bench/support/PairedRatios.h"
#include "foundation/tasks/TaskPool.h"

namespace {

using Clock = std::chrono::steady_clock;

int EnvOr(const char* name, int fallback) {
  const char* text = std::getenv(name);
  return text && *text ? std::atoi(text) : fallback;
}

// The yardstick: one shared queue, one condition variable, threads not pinned.
class TMinimalPool {
 public:
  explicit TMinimalPool(int threads) {
    for (int i = 0; i < threads; ++i) FThreads.emplace_back([this] { Run(); });
  }
  ~TMinimalPool() {
    {
      std::lock_guard lock(FLock);
      FStop = true;
    }
    FReady.notify_all();
    for (auto& t : FThreads) t.join();
  }

  // Runs n calls of job(i) in parallel and waits for all of them.
  void RunAndWait(int n, const std::function<void(int)>& job) {
    std::mutex doneLock;
    std::condition_variable done;
    int left = n;
    {
      std::lock_guard lock(FLock);
      for (int i = 0; i < n; ++i)
        FJobs.emplace_back([&, i] {
          job(i);
          std::lock_guard g(doneLock);
          if (--left == 0) done.notify_one();
        });
    }
    if (n == 1)
      FReady.notify_one();
    else
      FReady.notify_all();
    std::unique_lock lock(doneLock);
    done.wait(lock, [&] { return left == 0; });
  }

 private:
  void Run() {
    for (;;) {
      std::function<void()> job;
      {
        std::unique_lock lock(FLock);
        FReady.wait(lock, [this] { return FStop || !FJobs.empty(); });
        if (FJobs.empty()) return;
        job = std::move(FJobs.front());
        FJobs.pop_front();
      }
      job();
    }
  }

  std::mutex FLock;
  std::condition_variable FReady;
  std::deque<std::function<void()>> FJobs;
  bool FStop = false;
  std::vector<std::thread> FThreads;
};

// Microseconds per job of jobs calls of f.
template <class F>
double MicrosPerJob(int jobs, F f) {
  const auto start = Clock::now();
  for (int i = 0; i < jobs; ++i) f();
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count() / jobs;
}

}  // namespace

int main() {
  const int rounds = EnvOr("FENWIX_BENCH_TASK_ROUNDS", 31), jobs = EnvOr("FENWIX_BENCH_TASK_JOBS", 2000);
  TTaskPool pool(0);
  pool.DoInit();
  cpu_set_t none;
  CPU_ZERO(&none);
  TTaskPool unpinned(0, none);
  unpinned.DoInit();
  TMinimalPool minimal(pool.nb_thread());
  std::atomic<int> sum{0};
  const TTaskProcRec work = [&](ITask&, int id, int) { sum.fetch_add(id + 1, std::memory_order_relaxed); };
  const std::function<void(int)> minimalWork = [&](int id) { sum.fetch_add(id + 1, std::memory_order_relaxed); };

  std::vector<double> single, singleMinimal, sliced, slicedMinimal, singleUnpinned, slicedUnpinned;
  for (int r = 0; r < rounds; ++r) {
    single.push_back(MicrosPerJob(jobs, [&] { pool.ScheduleTask(work, false); }));
    singleMinimal.push_back(MicrosPerJob(jobs, [&] { minimal.RunAndWait(1, minimalWork); }));
    singleUnpinned.push_back(MicrosPerJob(jobs, [&] { unpinned.ScheduleTask(work, false); }));
    sliced.push_back(MicrosPerJob(jobs, [&] { pool.ScheduleSlicedTask(work, 8, false); }));
    slicedMinimal.push_back(MicrosPerJob(jobs, [&] { minimal.RunAndWait(8, minimalWork); }));
    slicedUnpinned.push_back(MicrosPerJob(jobs, [&] { unpinned.ScheduleSlicedTask(work, 8, false); }));
  }
  benchmark::DoNotOptimize(sum.load());
  std::printf("workers: %d, %d rounds of %d jobs, times per job\n", pool.nb_thread(), rounds, jobs);
  fenwix::bench::PrintRatioHeader();
  fenwix::bench::PrintRatioRow("single task round trip", "minimal pool", single, singleMinimal, "us");
  fenwix::bench::PrintRatioRow("task of 8 slices", "minimal pool", sliced, slicedMinimal, "us");
  fenwix::bench::PrintRatioRow("single, workers unpinned", "minimal pool", singleUnpinned, singleMinimal, "us");
  fenwix::bench::PrintRatioRow("8 slices, workers unpinned", "minimal pool", slicedUnpinned, slicedMinimal, "us");
  return 0;
}
