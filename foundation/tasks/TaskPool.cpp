#include "foundation/tasks/TaskPool.h"

#include <algorithm>

#include "foundation/tasks/ThreadedExecutor.h"
#include "platform/base/QelError.h"

namespace {

// Waits for a task and passes on what went wrong to the synchronous caller.
void WaitAndRethrow(ITask& task) {
  if (task.waitfor(INFINITE) == TWaitResult::wrAbandoned)
    throw EQelError("The task pool was closed before the task could run");
  if (auto error = task.geterror()) std::rethrow_exception(error);
}

// Worker i's processor, or -1 for none.
std::vector<int> WorkerProcessors(int nb_thread, const std::vector<int>& processors) {
  std::vector<int> out;
  out.reserve(static_cast<size_t>(std::max(nb_thread, 0)));
  for (int i = 0; i < nb_thread; ++i)
    out.push_back(processors.empty() ? -1 : processors[static_cast<size_t>(i) % processors.size()]);
  return out;
}

}  // namespace

// One start of the pool: its queue and workers, ended by ClosePool.
struct TTaskPool::TRunning {
  TRunning(int nb_thread, const std::vector<int>& processors) : FTasks(WorkerProcessors(nb_thread, processors)) {
    for (int i = 0; i < nb_thread; ++i) {
      std::optional<int> processor;
      if (!processors.empty()) processor = processors[static_cast<size_t>(i) % processors.size()];
      FExecutors.push_back(std::make_unique<TThreadedExecutor>(FTasks, static_cast<std::size_t>(i), processor));
    }
  }

  // The tasks queued so far run; the workers end after them.
  void Close() {
    FTasks.Close();
    FExecutors.clear();
  }

  TTaskQueue FTasks;
  std::vector<std::unique_ptr<TThreadedExecutor>> FExecutors;
};

TTaskPool::TTaskPool(int anb_thread, std::optional<cpu_set_t> affinity)
    : Fnb_thread(anb_thread > 0 ? anb_thread : GetUsableProcessorCount()),
      FProcessors(AllowedProcessors(affinity ? *affinity : ProcessAffinityMask())) {}

TTaskPool::~TTaskPool() { ClosePool(); }

void TTaskPool::StartLocked() {
  if (!FRunning) FRunning = std::make_unique<TRunning>(Fnb_thread, FProcessors);
}

bool TTaskPool::DoInit() {
  std::lock_guard lock(FLock);
  StartLocked();
  return true;
}

bool TTaskPool::Running() {
  std::lock_guard lock(FLock);
  return FRunning != nullptr;
}

void TTaskPool::ClosePool() {
  std::unique_ptr<TRunning> running;
  {
    std::lock_guard lock(FLock);
    running = std::move(FRunning);
  }
  // Tasks added from now on start the pool afresh; this start ends on its own.
  if (running) running->Close();
}

void TTaskPool::setnb_thread(int value) {
  std::lock_guard lock(FLock);
  if (!FRunning) Fnb_thread = value > 0 ? value : GetUsableProcessorCount();
}

int TTaskPool::nb_thread() {
  std::lock_guard lock(FLock);
  return Fnb_thread;
}

bool TTaskPool::AddTask(std::shared_ptr<ITask> aTask) {
  if (!aTask) return false;
  return Enqueue({std::move(aTask)}, false);
}

bool TTaskPool::AddTasks(const TTaskArray& aTasks) { return Enqueue(aTasks, false); }

bool TTaskPool::Enqueue(const TTaskArray& tasks, bool callerWaits) {
  std::lock_guard lock(FLock);
  StartLocked();
  for (const auto& task : tasks)
    if (task) FRunning->FTasks.Enqueue(task, callerWaits);
  return true;
}

std::shared_ptr<ITask> TTaskPool::ScheduleTask(const TTaskProcRec& proc, bool async) {
  auto task = std::make_shared<TBaseTask>(0, 1, proc);
  Enqueue({task}, !async);
  if (!async) WaitAndRethrow(*task);
  return task;
}

std::shared_ptr<ITask> TTaskPool::ScheduleSlicedTask(const TTaskProcRec& proc, int nb_slice, bool async) {
  auto task = std::make_shared<TSlicedTask>(nb_slice > 0 ? nb_slice : nb_thread(), proc);
  Enqueue(task->tasks(), !async);
  if (!async) WaitAndRethrow(*task);
  return task;
}

TTaskPool& GlobalTaskPool() {
  static TTaskPool pool(0);
  return pool;
}
