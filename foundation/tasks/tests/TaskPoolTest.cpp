#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <future>
#include <latch>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

#include "foundation/tasks/TaskPool.h"
#include "platform/base/QelError.h"

namespace {

using namespace std::chrono_literals;
// Generous: a hang shows as a failure after this, never as a stuck test run.
constexpr auto kLimit = 60s;

cpu_set_t Mask(std::initializer_list<int> cpus) {
  cpu_set_t mask;
  CPU_ZERO(&mask);
  for (int cpu : cpus) CPU_SET(cpu, &mask);
  return mask;
}

// Runs f on another thread; when it does not return in time the test process ends
// with a failure instead of waiting for the stuck thread.
template <class F>
void Bounded(F f) {
  auto done = std::async(std::launch::async, std::move(f));
  if (done.wait_for(kLimit) != std::future_status::ready) {
    std::fprintf(stderr, "%s hangs\n", ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::fflush(stderr);
    std::_Exit(1);
  }
  done.get();
}

TEST(TaskPool, CountsEveryAllowedProcessor) {
  EXPECT_EQ(UsableProcessorCount(Mask({0, 1})), 2);
  EXPECT_EQ(UsableProcessorCount(Mask({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15})), 8);
  EXPECT_EQ(UsableProcessorCount(Mask({40, 41, 63})), 3);  // above the low 32 bits
  EXPECT_EQ(UsableProcessorCount(Mask({})), 1);
  EXPECT_EQ(AllowedProcessors(Mask({3, 1, 70})), (std::vector<int>{1, 3, 70}));
  EXPECT_GE(GetUsableProcessorCount(), 1);
  EXPECT_LE(GetUsableProcessorCount(), kMaxPoolProcessors);
}

TEST(TaskPool, WorkerIsPinnedToTheAllowedProcessorOfItsIndex) {
  const auto allowed = AllowedProcessors(ProcessAffinityMask());
  const int last = allowed.back();  // not processor 0 on a machine with several
  TTaskPool pool(1, Mask({last}));
  std::set<int> seen;
  pool.ScheduleTask(
      [&](ITask&, int, int) {
        cpu_set_t mine;
        pthread_getaffinity_np(pthread_self(), sizeof mine, &mine);
        const auto cpus = AllowedProcessors(mine);
        seen = std::set<int>(cpus.begin(), cpus.end());
      },
      false);
  EXPECT_EQ(seen, std::set<int>{last});
}

// A caller that waits leaves its processor free: the worker pinned there takes the task,
// even when another worker went idle last.
TEST(TaskPool, WaitingCallerWakesTheWorkerOnItsOwnProcessor) {
  const auto allowed = AllowedProcessors(ProcessAffinityMask());
  if (allowed.size() < 2) GTEST_SKIP() << "needs two processors";
  const int first = allowed.front(), second = allowed.back();
  TTaskPool pool(2, Mask({first, second}));
  const auto runsOn = [&](int processor) {
    int hits = 0;
    std::thread caller([&] {
      const cpu_set_t mine = Mask({processor});
      pthread_setaffinity_np(pthread_self(), sizeof mine, &mine);
      for (int i = 0; i < 10; ++i) {
        // Both workers back asleep before the next task.
        std::this_thread::sleep_for(10ms);
        pool.ScheduleTask([&](ITask&, int, int) { hits += sched_getcpu() == processor; }, false);
      }
    });
    caller.join();
    return hits;
  };
  EXPECT_GE(runsOn(first), 8);
  EXPECT_GE(runsOn(second), 8);
}

TEST(TaskPool, ThreadCountIsFixedOnceStarted) {
  TTaskPool pool(3);
  EXPECT_FALSE(pool.Running());
  pool.setnb_thread(2);
  EXPECT_EQ(pool.nb_thread(), 2);
  pool.setnb_thread(3);
  EXPECT_TRUE(pool.DoInit());
  pool.setnb_thread(5);
  EXPECT_EQ(pool.nb_thread(), 3);
  auto task = pool.ScheduleSlicedTask([](ITask&, int, int) {}, 0, false);
  EXPECT_EQ(task->getcount(), 3);
}

TEST(TaskPool, SlicesRunOnceEachWithTheirIdAndCount) {
  TTaskPool pool(4);
  std::mutex lock;
  std::multiset<std::pair<int, int>> calls;
  auto task = pool.ScheduleSlicedTask(
      [&](ITask& slice, int id, int count) {
        EXPECT_EQ(slice.getid(), id);
        std::lock_guard guard(lock);
        calls.emplace(id, count);
      },
      0, false);
  EXPECT_TRUE(task->completed());
  EXPECT_EQ(calls, (std::multiset<std::pair<int, int>>{{0, 4}, {1, 4}, {2, 4}, {3, 4}}));
  EXPECT_EQ(task->tasks().size(), 4u);
  EXPECT_EQ(pool.ScheduleSlicedTask([](ITask&, int, int) {}, 6, true)->getcount(), 6);
}

TEST(TaskPool, SynchronousWaitCoversManySlices) {
  TTaskPool pool(4);
  std::atomic<int> ran{0};
  Bounded([&] {
    pool.ScheduleSlicedTask([&](ITask&, int, int) { ran.fetch_add(1); }, 200, false);
    EXPECT_EQ(ran.load(), 200);  // every slice, not just the first 64
  });
}

TEST(TaskPool, AsynchronousTaskCompletesLater) {
  TTaskPool pool(2);
  std::latch gate(1);
  auto task = pool.ScheduleTask([&](ITask&, int, int) { gate.wait(); }, true);
  EXPECT_FALSE(task->completed());
  EXPECT_EQ(task->waitfor(0), TWaitResult::wrTimeout);
  gate.count_down();
  EXPECT_EQ(task->waitfor(60000), TWaitResult::wrSignaled);
  EXPECT_TRUE(task->completed());
}

TEST(TaskPool, ThrowingTaskCompletesAndRethrowsToTheCaller) {
  TTaskPool pool(2);
  Bounded([&] {
    EXPECT_THROW(pool.ScheduleTask([](ITask&, int, int) { throw std::runtime_error("boom"); }, false),
                 std::runtime_error);
    EXPECT_THROW(pool.ScheduleSlicedTask(
                     [](ITask&, int id, int) {
                       if (id == 2) throw EQelBadInput("slice");
                     },
                     5, false),
                 EQelBadInput);
    auto task = pool.ScheduleTask([](ITask&, int, int) { throw 7; }, true);
    EXPECT_EQ(task->waitfor(INFINITE), TWaitResult::wrSignaled);
    EXPECT_TRUE(task->geterror());
    // The worker goes on serving.
    int value = 0;
    pool.ScheduleTask([&](ITask&, int, int) { value = 1; }, false);
    EXPECT_EQ(value, 1);
  });
}

TEST(TaskPool, AbandonedTaskReleasesItsWaiters) {
  TBaseTask task(0, 1, [](ITask&, int, int) {});
  std::thread closer([&] { task.abandon(); });
  EXPECT_EQ(task.waitfor(INFINITE), TWaitResult::wrAbandoned);
  closer.join();
  EXPECT_FALSE(task.completed());
}

TEST(TaskPool, ClosingWhileCallersScheduleReleasesEveryCaller) {
  TTaskPool pool(2);
  Bounded([&] {
    std::atomic<int> ran{0}, refused{0};
    std::vector<std::thread> callers;
    callers.reserve(4);
    for (int t = 0; t < 4; ++t)
      callers.emplace_back([&] {
        for (int i = 0; i < 50; ++i) {
          try {
            pool.ScheduleTask([&](ITask&, int, int) { ran.fetch_add(1); }, false);
          } catch (const EQelError&) {
            refused.fetch_add(1);
          }
        }
      });
    for (int i = 0; i < 20; ++i) pool.ClosePool();
    for (auto& c : callers) c.join();
    EXPECT_EQ(ran.load() + refused.load(), 200);
  });
}

TEST(TaskPool, ClosedPoolStartsAgainAndNeverStartedCloseIsHarmless) {
  TTaskPool pool(2);
  pool.ClosePool();
  EXPECT_FALSE(pool.Running());
  int value = 0;
  pool.ScheduleTask([&](ITask&, int, int) { value = 1; }, false);
  EXPECT_TRUE(pool.Running());
  pool.ClosePool();
  pool.ClosePool();
  EXPECT_FALSE(pool.Running());
  pool.ScheduleTask([&](ITask&, int, int) { value = 2; }, false);
  EXPECT_EQ(value, 2);
}

TEST(TaskPool, ClosePoolRunsTheTasksQueuedBeforeIt) {
  TTaskPool pool(1);
  std::latch gate(1);
  std::atomic<int> ran{0};
  auto first = pool.ScheduleTask([&](ITask&, int, int) { gate.wait(); }, true);
  TTaskArray queued;
  for (int i = 0; i < 5; ++i) queued.push_back(pool.ScheduleTask([&](ITask&, int, int) { ran++; }, true));
  Bounded([&] {
    std::thread closer([&] { pool.ClosePool(); });
    gate.count_down();
    closer.join();
  });
  EXPECT_EQ(ran.load(), 5);
  for (auto& t : queued) EXPECT_TRUE(t->completed());
}

TEST(TaskPool, FifoPerProducerAndBoundedInFlight) {
  {
    TTaskPool pool(1);
    std::mutex lock;
    std::vector<std::pair<int, int>> order;
    std::vector<std::thread> producers;
    producers.reserve(3);
    TTaskArray all;
    std::mutex allLock;
    for (int p = 0; p < 3; ++p)
      producers.emplace_back([&, p] {
        for (int i = 0; i < 30; ++i) {
          auto t = pool.ScheduleTask(
              [&, p, i](ITask&, int, int) {
                std::lock_guard guard(lock);
                order.emplace_back(p, i);
              },
              true);
          std::lock_guard guard(allLock);
          all.push_back(t);
        }
      });
    for (auto& p : producers) p.join();
    for (auto& t : all) ASSERT_EQ(t->waitfor(60000), TWaitResult::wrSignaled);
    int next[3] = {0, 0, 0};
    for (auto [p, i] : order) EXPECT_EQ(i, next[p]++);
  }
  TTaskPool pool(3);
  std::atomic<int> inFlight{0}, most{0};
  pool.ScheduleSlicedTask(
      [&](ITask&, int, int) {
        const int now = ++inFlight;
        int seen = most.load();
        while (now > seen && !most.compare_exchange_weak(seen, now)) {
        }
        std::this_thread::yield();
        --inFlight;
      },
      64, false);
  EXPECT_LE(most.load(), 3);
  EXPECT_GE(most.load(), 1);
}

}  // namespace
