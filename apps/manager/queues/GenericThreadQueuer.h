#pragma once
// A work queue: a dispatcher thread that takes the newest job first and starts one
// worker thread (TGenericThread) per job, at most MaxThread at once, at the queue's
// priority. A finished worker reports its own job on the main thread: through a timer
// of the queue when a Qt application runs on the creating thread, and whenever that
// thread waits for the queue (PostFinish, WaitUntilIdle).

#include <QTimer>
#include <condition_variable>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

class TGenericThread;

enum TThreadPriority { tpLowest, tpNormal, tpHigher };

// Runs one job in its worker thread; the thread's Parent() is the job object.
using TQueueJobProc = std::function<void(TGenericThread& Thread)>;
// Called on the main thread when the job's worker has ended.
using TQueueJobDone = std::function<void()>;

class TGenericThreadQueuer {
 public:
  // MaxThreadCount 0 means one worker per usable processor; more are never used.
  TGenericThreadQueuer(TQueueJobProc ExecuteProc, int MaxThreadCount, TThreadPriority Priority);
  ~TGenericThreadQueuer();
  TGenericThreadQueuer(const TGenericThreadQueuer&) = delete;
  TGenericThreadQueuer& operator=(const TGenericThreadQueuer&) = delete;

  // Queues a job before the waiting ones, so it starts first. A null Source drops the
  // waiting jobs and cancels the running ones until the last of them has ended.
  // False while a cancel is pending: the job is not queued.
  bool Post(void* Source, TQueueJobDone OnFinished = {});
  // No worker alive.
  bool Complete() const;
  bool CancelRequested() const;
  void PauseProcess();
  void ContinueProcess();
  // Cancels and waits until no worker is alive.
  void PostFinish();
  // PostFinish, then ends the dispatcher; the destructor calls it.
  void PostDestruction();
  // Main thread: waits until no worker is alive and no waiting job could start.
  void WaitUntilIdle();
  // Main thread: runs the reports of ended workers and the calls handed over.
  void DeliverToMainThread();
  // Any thread: runs the call on the main thread, in order with the workers' reports.
  void PostToMainThread(std::function<void()> Call);

  int MaxThread() const { return FMaxThread; }
  TThreadPriority Priority() const { return FPriority; }
  // Main thread, once no worker is left after some have ended.
  std::function<void()> OnQueueCompleted;

 private:
  friend class TGenericThread;
  struct TJob {
    void* Source;
    TQueueJobDone OnFinished;
  };
  void Dispatch();
  void WorkerEnded(TGenericThread& Thread);
  void ReportEnded(TGenericThread& Thread);
  bool IdleLocked() const;

  const TQueueJobProc FExecProc;
  const int FMaxThread;
  const TThreadPriority FPriority;
  mutable std::mutex FLock;
  std::condition_variable FStartEvent, FChanged;
  std::deque<TJob> FQueue;
  std::list<std::unique_ptr<TGenericThread>> FWorkers;
  // Main-thread calls: progress hand-overs and ended workers' reports, in order.
  std::deque<std::function<void()>> FMainCalls;
  // Workers that left their job, until their report has run.
  std::list<std::unique_ptr<TGenericThread>> FEnded;
  int FThreadCount = 0;
  bool FPaused = false, FCancelRequested = false, FTerminated = false;
  std::unique_ptr<QTimer> FDeliveryTimer;
  std::thread FDispatcher;
};
