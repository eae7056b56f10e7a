#pragma once
// How the ring buffer's threads reach the thread that created the buffer: the owner
// hands it a poster that queues a call for that thread. The window's poster queues it
// on Qt's main-thread event loop; tests run the queued calls themselves.

#include <functional>

class IBufferPoster {
 public:
  virtual ~IBufferPoster() = default;
  // Queues call to run later on the owner's thread; safe from any thread.
  virtual void PostToOwner(std::function<void()> call) = 0;
};
