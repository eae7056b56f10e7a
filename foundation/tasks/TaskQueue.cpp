#include "foundation/tasks/TaskQueue.h"

TTaskQueue::TTaskQueue(std::size_t workers) {
  for (std::size_t i = 0; i < workers; ++i) FSlots.push_back(std::make_unique<TSlot>());
}

void TTaskQueue::Enqueue(std::shared_ptr<ITask> task) {
  TSlot* woken = nullptr;
  {
    std::lock_guard lock(FLock);
    const std::size_t n = FSlots.size();
    for (std::size_t i = 0; i < n && !woken; ++i) {
      const std::size_t k = (FCurrentExecutor + i) % n;
      if (FSlots[k]->idle && !FSlots[k]->task) {
        woken = FSlots[k].get();
        woken->task = std::move(task);
        FCurrentExecutor = k + 1;
      }
    }
    if (!woken) FWaiting.push_back(std::move(task));
  }
  if (woken) woken->start.notify_one();
}

std::shared_ptr<ITask> TTaskQueue::Next(std::size_t index) {
  TSlot& slot = *FSlots[index];
  std::unique_lock lock(FLock);
  if (!FWaiting.empty()) {
    auto task = std::move(FWaiting.front());
    FWaiting.pop_front();
    return task;
  }
  slot.idle = true;
  slot.start.wait(lock, [&] { return slot.task || FClosed; });
  slot.idle = false;
  return std::move(slot.task);
}

void TTaskQueue::Close() {
  {
    std::lock_guard lock(FLock);
    FClosed = true;
  }
  for (const auto& slot : FSlots) slot->start.notify_one();
}
