#pragma once
// Events queued for a sector: raised, oldest first, when the writer reaches it.

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>

struct TBufferEvent {
  int32_t Sector = 0;
  int32_t Kind = 0;
  int32_t P1 = 0, P2 = 0, P3 = 0, P4 = 0;
};

class TBufferEventList;
using TbufferEventProc =
    std::function<void(void* Sender, int32_t Sector, int32_t Kind, int32_t P1, int32_t P2, int32_t P3, int32_t P4)>;

class TBufferEventList {
 public:
  void pushEvent(const TBufferEvent& event);
  // Raises (through OnPop) and drops every queued event whose sector is at most
  // sector + Len - 1; true when at least one was raised.
  bool popEvent(int32_t sector, int32_t Len);
  // Drops every queued event without raising it.
  void Flush();

  void SetOnPop(TbufferEventProc handler);

 private:
  std::mutex lock_;
  std::deque<TBufferEvent> events_;
  TbufferEventProc onPop_;
};
