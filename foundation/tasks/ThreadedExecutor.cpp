#include "foundation/tasks/ThreadedExecutor.h"

#include <pthread.h>
#include <sched.h>

TThreadedExecutor::TThreadedExecutor(TWorkerSemaphore& TaskRunning, std::optional<int> processor)
    : FTaskRunning(TaskRunning), FThread([this, processor] { Run(processor); }) {}

TThreadedExecutor::~TThreadedExecutor() {
  {
    std::lock_guard lock(FLock);
    FTerminated = true;
  }
  FStart.notify_one();
  FThread.join();
}

bool TThreadedExecutor::Exec(std::shared_ptr<ITask> Task) {
  {
    std::lock_guard lock(FLock);
    if (FTask) return false;
    FTask = std::move(Task);
  }
  FStart.notify_one();
  return true;
}

void TThreadedExecutor::Run(std::optional<int> processor) {
  if (processor) {
    cpu_set_t mask;
    CPU_ZERO(&mask);
    CPU_SET(*processor, &mask);
    pthread_setaffinity_np(pthread_self(), sizeof mask, &mask);
  }
  for (;;) {
    std::shared_ptr<ITask> task;
    {
      std::unique_lock lock(FLock);
      FStart.wait(lock, [this] { return FTask || FTerminated; });
      if (!FTask) return;
      task = FTask;
    }
    task->execute();
    {
      std::lock_guard lock(FLock);
      FTask.reset();
    }
    task.reset();
    FTaskRunning.release();
  }
}
