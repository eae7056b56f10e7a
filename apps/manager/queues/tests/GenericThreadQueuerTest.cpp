#include <gtest/gtest.h>

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "apps/manager/queues/GenericThread.h"
#include "apps/manager/queues/GenericThreadQueuer.h"

namespace {

// Jobs are small integers passed as the job object; each records itself when it runs.
struct TRecorder {
  std::mutex lock;
  std::vector<int> ran;
  void Add(int v) {
    std::lock_guard l(lock);
    ran.push_back(v);
  }
  std::vector<int> Ran() {
    std::lock_guard l(lock);
    return ran;
  }
};

// A job is told by its address: job v is the v-th of these.
std::array<char, 16> g_jobs;
void* Job(int v) { return &g_jobs.at(static_cast<std::size_t>(v)); }
int JobOf(TGenericThread& t) { return static_cast<int>(static_cast<char*>(t.Parent()) - g_jobs.data()); }

TEST(GenericThreadQueuer, PausedQueueRunsNewestFirstAndEachWorkerReportsItsOwnJob) {
  TRecorder recorder;
  TGenericThreadQueuer queue([&](TGenericThread& t) { recorder.Add(JobOf(t)); }, 1, tpNormal);
  std::vector<int> reported;
  int completed = 0;
  queue.OnQueueCompleted = [&] { ++completed; };
  queue.PauseProcess();
  for (int v : {1, 2, 3}) ASSERT_TRUE(queue.Post(Job(v), [&reported, v] { reported.push_back(v); }));
  queue.WaitUntilIdle();
  EXPECT_TRUE(recorder.Ran().empty());
  queue.ContinueProcess();
  queue.WaitUntilIdle();
  EXPECT_EQ(recorder.Ran(), (std::vector<int>{3, 2, 1}));
  EXPECT_EQ(reported, (std::vector<int>{3, 2, 1}));
  EXPECT_GE(completed, 1);
  EXPECT_TRUE(queue.Complete());
}

TEST(GenericThreadQueuer, NeverRunsMoreThanMaxThreadJobsAtOnce) {
  std::atomic<int> running{0}, most{0};
  TGenericThreadQueuer queue(
      [&](TGenericThread&) {
        const int now = ++running;
        int seen = most.load();
        while (now > seen && !most.compare_exchange_weak(seen, now)) {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        --running;
      },
      2, tpNormal);
  ASSERT_LE(queue.MaxThread(), 2);
  for (int v = 1; v <= 8; ++v) queue.Post(Job(v));
  queue.WaitUntilIdle();
  EXPECT_GE(most.load(), 1);
  EXPECT_LE(most.load(), queue.MaxThread());
}

TEST(GenericThreadQueuer, CancelDropsWaitingJobsStopsTheRunningOneAndIsLiftedAtTheEnd) {
  TRecorder recorder;
  std::atomic<bool> started{false};
  TGenericThreadQueuer queue(
      [&](TGenericThread& t) {
        recorder.Add(JobOf(t));
        started = true;
        // A long job that looks at the cancel as a conversion's progress does.
        while (JobOf(t) == 1 && !t.Queuer().CancelRequested()) std::this_thread::yield();
      },
      1, tpNormal);
  int completed = 0;
  queue.OnQueueCompleted = [&] { ++completed; };
  std::vector<int> reported;
  ASSERT_TRUE(queue.Post(Job(1), [&] { reported.push_back(1); }));
  while (!started) std::this_thread::yield();
  for (int v : {2, 3, 4}) ASSERT_TRUE(queue.Post(Job(v), [&reported, v] { reported.push_back(v); }));
  ASSERT_TRUE(queue.Post(nullptr));
  EXPECT_TRUE(queue.CancelRequested());
  EXPECT_FALSE(queue.Post(Job(5)));
  queue.WaitUntilIdle();
  EXPECT_EQ(recorder.Ran(), std::vector<int>{1});
  EXPECT_EQ(reported, std::vector<int>{1});
  EXPECT_EQ(completed, 1);
  EXPECT_FALSE(queue.CancelRequested());
  ASSERT_TRUE(queue.Post(Job(6)));
  queue.WaitUntilIdle();
  EXPECT_EQ(recorder.Ran().size(), 2u);
}

// The last worker's end is no completion while a job still waits to be started.
TEST(GenericThreadQueuer, AJobStillWaitingKeepsTheQueueFromReportingItsEnd) {
  TRecorder recorder;
  std::atomic<bool> started{false}, release{false};
  TGenericThreadQueuer queue(
      [&](TGenericThread& t) {
        recorder.Add(JobOf(t));
        started = true;
        while (JobOf(t) == 1 && !release) std::this_thread::yield();
      },
      1, tpNormal);
  int completed = 0;
  queue.OnQueueCompleted = [&] { ++completed; };
  ASSERT_TRUE(queue.Post(Job(1)));
  while (!started) std::this_thread::yield();
  queue.PauseProcess();
  ASSERT_TRUE(queue.Post(Job(2)));
  release = true;
  queue.WaitUntilIdle();
  EXPECT_EQ(recorder.Ran(), std::vector<int>{1});
  EXPECT_EQ(completed, 0);
  queue.ContinueProcess();
  queue.WaitUntilIdle();
  EXPECT_EQ(recorder.Ran(), (std::vector<int>{1, 2}));
  EXPECT_EQ(completed, 1);
}

TEST(GenericThreadQueuer, CancelWithNoWorkerAliveDoesNotRefuseLaterPosts) {
  TRecorder recorder;
  TGenericThreadQueuer queue([&](TGenericThread& t) { recorder.Add(JobOf(t)); }, 1, tpNormal);
  queue.PauseProcess();
  ASSERT_TRUE(queue.Post(Job(1)));
  queue.PostFinish();
  EXPECT_FALSE(queue.CancelRequested());
  queue.ContinueProcess();
  ASSERT_TRUE(queue.Post(Job(2)));
  queue.WaitUntilIdle();
  EXPECT_EQ(recorder.Ran(), std::vector<int>{2});
}

TEST(GenericThreadQueuer, WorkersAreNamedAndLowestPriorityIsNicer) {
  const int own = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
  std::string name;
  int nice = 0;
  TGenericThreadQueuer queue(
      [&](TGenericThread&) {
        char buffer[16] = {};
        pthread_getname_np(pthread_self(), buffer, sizeof buffer);
        name = buffer;
        nice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
      },
      1, tpLowest);
  queue.Post(Job(1));
  queue.WaitUntilIdle();
  EXPECT_EQ(name, "Manager generic");
  // Ten steps nicer than the program, however nice it was started.
  EXPECT_EQ(nice, std::min(own + 10, 19));
}

TEST(GenericThreadQueuer, DestroyingAnIdleOrPausedQueueReturns) {
  {
    TGenericThreadQueuer idle([](TGenericThread&) {}, 0, tpNormal);
  }
  TGenericThreadQueuer paused([](TGenericThread&) {}, 0, tpNormal);
  paused.PauseProcess();
  paused.Post(Job(1));
  paused.PostDestruction();
  EXPECT_FALSE(paused.Post(Job(2)));
}

TEST(GenericThreadQueuer, CallsHandedToTheMainThreadRunBeforeTheJobsReport) {
  std::vector<std::string> order;
  TGenericThreadQueuer queue(
      [&](TGenericThread& t) { t.Queuer().PostToMainThread([&] { order.push_back("progress"); }); }, 1, tpNormal);
  queue.Post(Job(1), [&] { order.push_back("done"); });
  queue.WaitUntilIdle();
  EXPECT_EQ(order, (std::vector<std::string>{"progress", "done"}));
}

}  // namespace
