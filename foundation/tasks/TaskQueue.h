#pragma once
// The pool's waiting tasks and its workers' slots. A task joins one queue, and one idle
// worker is woken, alone, to take it: for a caller that waits for the task, the worker
// pinned to the caller's own processor, which the caller is about to leave free (on a
// loaded machine any other processor may be busy with another program); else the
// worker that went idle last, whose processor has just been ours, so it is the
// likeliest to run at once. Any awake worker takes the next task,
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
  // processors[i]: the processor worker i is pinned to, or -1 for none.
  explicit TTaskQueue(const std::vector<int>& processors);

  // callerWaits: the caller blocks until the task has run.
  void Enqueue(std::shared_ptr<ITask> task, bool callerWaits = false);
  // The next task for worker index, waiting while there is none; empty once Close
  // was called and every waiting task is taken.
  std::shared_ptr<ITask> Next(std::size_t index);
  // The tasks queued so far still run; then the workers are let go.
  void Close();

 private:
  struct TSlot {
    std::condition_variable start;
    bool woken = false;
    int processor = -1;
  };

  // The idle worker to wake, taken off the idle list; none when all are awake.
  TSlot* TakeIdle(bool callerWaits);

  std::mutex FLock;
  std::deque<std::shared_ptr<ITask>> FWaiting;
  std::vector<std::unique_ptr<TSlot>> FSlots;
  // The sleeping workers, the one that went idle last at the back.
  std::vector<std::size_t> FIdle;
  bool FClosed = false;
};
