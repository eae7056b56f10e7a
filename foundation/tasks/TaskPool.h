#pragma once
// The per-process task pool: one worker per usable processor, worker i pinned to the
// i-th allowed processor, each woken alone when a task is handed to it (for a
// synchronous caller, the worker on the caller's processor first). Threads are
// made on the first task and end with ClosePool, after the tasks queued before it;
// the next task starts them again.
//
// A synchronous ScheduleTask or ScheduleSlicedTask returns once every slice has run
// and rethrows the first exception a slice threw. A task abandoned before it ran
// releases its waiters: waitfor answers wrAbandoned, and a synchronous caller gets an
// EQelError. Scheduling synchronously from inside a task
// can deadlock once every worker waits.

#include <sched.h>

#include <memory>
#include <mutex>
#include <optional>

#include "foundation/tasks/Processors.h"
#include "foundation/tasks/Task.h"

class ITaskPool {
 public:
  virtual ~ITaskPool() = default;
  virtual bool DoInit() = 0;
  virtual void ClosePool() = 0;
  virtual void setnb_thread(int value) = 0;
  virtual int nb_thread() = 0;
  virtual bool AddTask(std::shared_ptr<ITask> aTask) = 0;
  virtual bool AddTasks(const TTaskArray& aTasks) = 0;
  virtual std::shared_ptr<ITask> ScheduleTask(const TTaskProcRec& proc, bool async) = 0;
  // nb_slice 0 makes one slice per worker.
  virtual std::shared_ptr<ITask> ScheduleSlicedTask(const TTaskProcRec& proc, int nb_slice, bool async) = 0;
};

class TTaskPool : public ITaskPool {
 public:
  // anb_thread <= 0: GetUsableProcessorCount. affinity: the mask whose processors the
  // workers are pinned to (the process's when none is given).
  explicit TTaskPool(int anb_thread = 0, std::optional<cpu_set_t> affinity = std::nullopt);
  ~TTaskPool() override;

  bool DoInit() override;
  void ClosePool() override;
  // Takes effect only while the pool has no threads.
  void setnb_thread(int value) override;
  int nb_thread() override;
  bool AddTask(std::shared_ptr<ITask> aTask) override;
  bool AddTasks(const TTaskArray& aTasks) override;
  std::shared_ptr<ITask> ScheduleTask(const TTaskProcRec& proc, bool async) override;
  std::shared_ptr<ITask> ScheduleSlicedTask(const TTaskProcRec& proc, int nb_slice, bool async) override;

  bool Running();

 private:
  struct TRunning;
  void StartLocked();
  // callerWaits: the caller blocks until the tasks have run.
  bool Enqueue(const TTaskArray& tasks, bool callerWaits);

  std::mutex FLock;
  std::unique_ptr<TRunning> FRunning;
  int Fnb_thread;
  std::vector<int> FProcessors;
};

// The program's pool, made on first use and closed when the program ends.
TTaskPool& GlobalTaskPool();
