#pragma once
// A first-in first-out blocking queue: any thread enqueues, a consumer waits.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>

#include "foundation/tasks/Task.h"

template <class T>
class TThreadedQueueLinkedList {
 public:
  void Enqueue(T Item) {
    {
      std::lock_guard lock(FLock);
      FItems.push_back(std::move(Item));
    }
    FReady.notify_one();
  }

  // wrSignaled with the oldest item, or wrTimeout when none came within Timeout ms.
  TWaitResult Dequeue(T& Item, uint32_t Timeout) {
    std::unique_lock lock(FLock);
    const auto ready = [this] { return !FItems.empty(); };
    if (Timeout == INFINITE)
      FReady.wait(lock, ready);
    else if (!FReady.wait_for(lock, std::chrono::milliseconds(Timeout), ready))
      return TWaitResult::wrTimeout;
    Item = std::move(FItems.front());
    FItems.pop_front();
    return TWaitResult::wrSignaled;
  }

 private:
  std::mutex FLock;
  std::condition_variable FReady;
  std::deque<T> FItems;
};
