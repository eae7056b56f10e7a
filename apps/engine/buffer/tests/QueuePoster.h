#pragma once
// A poster for tests: the buffer's posted calls wait in a queue until the test's
// thread runs them, as the window's event loop would.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

#include "apps/engine/buffer/BufferPoster.h"

class QueuePoster : public IBufferPoster {
 public:
  void PostToOwner(std::function<void()> call) override {
    {
      std::lock_guard guard(lock_);
      calls_.push_back(std::move(call));
    }
    wake_.notify_all();
  }
  // Runs posted calls until done() holds; false after a generous deadline.
  bool RunUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!done()) {
      std::unique_lock lock(lock_);
      if (!wake_.wait_until(lock, deadline, [this] { return !calls_.empty(); })) return false;
      auto call = std::move(calls_.front());
      calls_.pop_front();
      lock.unlock();
      call();
    }
    return true;
  }
  size_t Pending() {
    std::lock_guard guard(lock_);
    return calls_.size();
  }

 private:
  std::mutex lock_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> calls_;
};
