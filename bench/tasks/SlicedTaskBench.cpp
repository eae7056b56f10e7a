// The pool's overhead: a synchronous sliced task of 8 slices of trivial work, from
// scheduling to the return of the last wait, and a single task for comparison.

#include <benchmark/benchmark.h>

#include <atomic>

#include "foundation/tasks/TaskPool.h"

namespace {

void BM_SlicedTask8(benchmark::State& state) {
  TTaskPool pool(0);
  pool.DoInit();
  std::atomic<int> sum{0};
  const TTaskProcRec work = [&](ITask&, int id, int) { sum.fetch_add(id, std::memory_order_relaxed); };
  for (auto _ : state) pool.ScheduleSlicedTask(work, 8, false);
  benchmark::DoNotOptimize(sum.load());
  state.counters["per_slice"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * 8,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["workers"] = pool.nb_thread();
}

void BM_SingleTask(benchmark::State& state) {
  TTaskPool pool(0);
  pool.DoInit();
  std::atomic<int> count{0};
  const TTaskProcRec work = [&](ITask&, int, int) { count.fetch_add(1, std::memory_order_relaxed); };
  for (auto _ : state) pool.ScheduleTask(work, false);
  benchmark::DoNotOptimize(count.load());
}

BENCHMARK(BM_SlicedTask8)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_SingleTask)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
