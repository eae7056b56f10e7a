#include "foundation/tasks/TaskQueue.h"

#include <algorithm>

TTaskQueue::TTaskQueue(std::size_t workers) {
  for (std::size_t i = 0; i < workers; ++i) FSlots.push_back(std::make_unique<TSlot>());
  FIdle.reserve(workers);
}

void TTaskQueue::Enqueue(std::shared_ptr<ITask> task) {
  TSlot* woken = nullptr;
  {
    std::lock_guard lock(FLock);
    FWaiting.push_back(std::move(task));
    if (!FIdle.empty()) {
      woken = FSlots[FIdle.back()].get();
      FIdle.pop_back();
      woken->woken = true;
    }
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
