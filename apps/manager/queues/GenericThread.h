#pragma once
// The worker thread of one queued job.

#include <thread>

#include "apps/manager/queues/GenericThreadQueuer.h"

class TGenericThread {
 public:
  // Starts at once and runs the queue's job procedure on Parent.
  TGenericThread(TGenericThreadQueuer& Queuer, void* Parent, TQueueJobDone OnFinished);
  ~TGenericThread();
  TGenericThread(const TGenericThread&) = delete;
  TGenericThread& operator=(const TGenericThread&) = delete;

  void* Parent() const { return FParent; }
  TGenericThreadQueuer& Queuer() const { return FQueuer; }
  TQueueJobDone TakeOnFinished() { return std::move(FOnFinished); }

 private:
  void Execute();
  TGenericThreadQueuer& FQueuer;
  void* const FParent;
  TQueueJobDone FOnFinished;
  std::thread FThread;
};
