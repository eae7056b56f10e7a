#pragma once
// One worker of the task pool: a thread pinned to its processor that runs the tasks
// the queue gives it, one at a time, until the queue is closed and empty.

#include <cstddef>
#include <optional>
#include <thread>

#include "foundation/tasks/TaskQueue.h"

class TThreadedExecutor {
 public:
  // processor: the one to pin the thread to, or none.
  TThreadedExecutor(TTaskQueue& queue, std::size_t index, std::optional<int> processor);
  // Waits for the thread, which ends once the queue is closed and empty.
  ~TThreadedExecutor();
  TThreadedExecutor(const TThreadedExecutor&) = delete;
  TThreadedExecutor& operator=(const TThreadedExecutor&) = delete;

 private:
  void Run(std::optional<int> processor);

  TTaskQueue& FQueue;
  const std::size_t FIndex;
  std::thread FThread;
};
