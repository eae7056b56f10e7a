#include "apps/engine/buffer/BufferEventList.h"

void TBufferEventList::pushEvent(const TBufferEvent& event) {
  std::lock_guard guard(lock_);
  events_.push_back(event);
}

bool TBufferEventList::popEvent(int32_t sector, int32_t Len) {
  const int64_t last = int64_t{sector} + Len - 1;
  bool raised = false;
  for (;;) {
    TBufferEvent head;
    TbufferEventProc handler;
    {
      std::lock_guard guard(lock_);
      if (events_.empty() || events_.front().Sector > last) break;
      head = events_.front();
      events_.pop_front();
      handler = onPop_;
    }
    // Raised outside the lock, so a handler may push further events.
    if (handler) handler(this, head.Sector, head.Kind, head.P1, head.P2, head.P3, head.P4);
    raised = true;
  }
  return raised;
}

void TBufferEventList::Flush() {
  std::lock_guard guard(lock_);
  events_.clear();
}

void TBufferEventList::SetOnPop(TbufferEventProc handler) {
  std::lock_guard guard(lock_);
  onPop_ = std::move(handler);
}
