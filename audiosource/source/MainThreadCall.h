#pragma once
// Work that a worker thread hands to the main thread and waits for. The main thread
// runs it when it serves the queue (a timer of its own, or while it waits for the
// worker); a queue that no main thread serves runs the work on the worker directly.
// Standard locks only, so ThreadSanitizer sees every hand-over.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

class TMainThreadQueue {
 public:
  // Main thread: whether it serves the queue from now on.
  void SetServed(bool served);
  // Worker: runs the work on the main thread and returns when it ran.
  void Run(const std::function<void()>& work);
  // Main thread: runs every work waiting.
  void RunPending();

 private:
  struct TJob {
    const std::function<void()>* work;
    bool done = false;
  };
  std::mutex FLock;
  std::condition_variable FDone;
  std::deque<TJob*> FJobs;
  bool FServed = false;
};

// True when a Qt application exists and this is its thread.
bool OnApplicationThread();
// Lets the main thread's events run while it waits.
void PumpMainThread();
