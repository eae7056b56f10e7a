#include "foundation/tasks/TaskQueue.h"

#include <sched.h>

#include <algorithm>

TTaskQueue::TTaskQueue(const std::vector<int>& processors) {
  for (const int processor : processors) {
    FSlots.push_back(std::make_unique<TSlot>());
    FSlots.back()->processor = processor;
  }
  FIdle.reserve(processors.size());
}

TTaskQueue::TSlot* TTaskQueue::TakeIdle(bool callerWaits) {
  if (FIdle.empty()) return nullptr;
  auto chosen = FIdle.end() - 1;
  if (const int here = callerWaits ? ::sched_getcpu() : -1; here >= 0) {
    const auto mine =
        std::find_if(FIdle.begin(), FIdle.end(), [&](std::size_t i) { return FSlots[i]->processor == here; });
    if (mine != FIdle.end()) chosen = mine;
  }
  TSlot* slot = FSlots[*chosen].get();
  FIdle.erase(chosen);
  slot->woken = true;
  return slot;
}

void TTaskQueue::Enqueue(std::shared_ptr<ITask> task, bool callerWaits) {
  TSlot* woken = nullptr;
  {
    std::lock_guard lock(FLock);
    FWaiting.push_back(std::move(task));
    woken = TakeIdle(callerWaits);
  }
  if (woken) woken->start.notify_one();
}

std::shared_ptr<ITask> TTaskQueue::Next(std::size_t index) {
  TSlot& slot = *FSlots[index];
  std::unique_lock lock(FLock);
  for (;;) {
    if (!FWaiting.empty()) {
      auto task = std::move(FWaiting.front());
      FWaiting.pop_front();
      return task;
    }
    if (FClosed) return nullptr;
    // Woken for a task that an awake worker took first: back to sleep.
    slot.woken = false;
    FIdle.push_back(index);
    slot.start.wait(lock, [&] { return slot.woken || FClosed; });
    if (!slot.woken) FIdle.erase(std::find(FIdle.begin(), FIdle.end(), index));
  }
}

void TTaskQueue::Close() {
  {
    std::lock_guard lock(FLock);
    FClosed = true;
  }
  for (const auto& slot : FSlots) slot->start.notify_one();
}
