#pragma once
// The pool's waiting tasks and its workers' slots. A task joins one queue, and the
// worker that went idle last is woken, alone, to take it: its processor has just been
// ours, so it is the likeliest to run at once. Any awake worker takes the next task,
// so a task never waits for one particular worker whose processor another program
// holds; a worker that finishes takes the next one without sleeping. So a worker is
// never idle while a task waits, and no more tasks run at once than there are workers.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "foundation/tasks/Task.h"

class TTaskQueue {
 public:
  explicit TTaskQueue(std::size_t workers);

  void Enqueue(std::shared_ptr<ITask> task);
  // The next task for worker index, waiting while there is none; empty once Close
  // was called and every waiting task is taken.
  std::shared_ptr<ITask> Next(std::size_t index);
  // The tasks queued so far still run; then the workers are let go.
  void Close();

 private:
  struct TSlot {
    std::condition_variable start;
    bool woken = false;
  };

  std::mutex FLock;
  std::deque<std::shared_ptr<ITask>> FWaiting;
  std::vector<std::unique_ptr<TSlot>> FSlots;
  // The sleeping workers, the one that went idle last at the back.
  std::vector<std::size_t> FIdle;
  bool FClosed = false;
};
