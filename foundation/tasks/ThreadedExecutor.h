#pragma once
// One worker of the task pool: a thread pinned to its processor that runs one task at
// a time and gives its free count back to the pool after each.

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <semaphore>
#include <thread>

#include "foundation/tasks/Task.h"

using TWorkerSemaphore = std::counting_semaphore<>;

class TThreadedExecutor {
 public:
  // processor: the one to pin the thread to, or none.
  TThreadedExecutor(TWorkerSemaphore& TaskRunning, std::optional<int> processor);
  // Lets a task already handed over finish, then ends the thread.
  ~TThreadedExecutor();
  TThreadedExecutor(const TThreadedExecutor&) = delete;
  TThreadedExecutor& operator=(const TThreadedExecutor&) = delete;

  // False when the worker already holds a task.
  bool Exec(std::shared_ptr<ITask> Task);

 private:
  void Run(std::optional<int> processor);

  TWorkerSemaphore& FTaskRunning;
  std::mutex FLock;
  std::condition_variable FStart;
  std::shared_ptr<ITask> FTask;
  bool FTerminated = false;
  std::thread FThread;
};
