#pragma once
// A step of the run on a thread of its own, as the ring buffer's: the work runs there,
// its progress and its end reach the owner's thread as posted calls, so the owner's
// loop keeps running and nothing re-enters the run mid-step. A stop is asked from the
// owner's thread and seen by the work at its next step. The work is handed what it
// reads when it starts; the run's own fields stay on the owner's thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "apps/engine/buffer/BufferPoster.h"

template <class TResult>
class TBackgroundWork {
 public:
  using TWork = std::function<TResult(TBackgroundWork&)>;
  using TProgress = std::function<void(int64_t Position, int64_t Max)>;
  using TDone = std::function<void(const TResult&)>;

  explicit TBackgroundWork(IBufferPoster& poster) : FPoster(poster), FSelf(std::make_shared<TBackgroundWork*>(this)) {}
  // Stops the work and waits for it; its posted calls are dropped.
  ~TBackgroundWork() {
    Stop();
    if (FThread.joinable()) FThread.join();
  }
  TBackgroundWork(const TBackgroundWork&) = delete;
  TBackgroundWork& operator=(const TBackgroundWork&) = delete;

  // Owner's thread: runs work on the thread; onProgress and onDone run on the owner's
  // thread, onDone once, after the thread has ended.
  void Start(TWork work, TProgress onProgress, TDone onDone) {
    if (FThread.joinable()) FThread.join();
    FOnProgress = std::move(onProgress);
    FOnDone = std::move(onDone);
    {
      std::lock_guard guard(FLock);
      FStop = false;
    }
    FThread = std::thread([this, work = std::move(work), weak = std::weak_ptr<TBackgroundWork*>(FSelf)] {
      TResult result = work(*this);
      FPoster.PostToOwner([weak, result = std::move(result)] {
        if (auto self = weak.lock()) {
          TBackgroundWork& owner = **self;
          owner.FThread.join();
          // Taken out first: onDone may start the next work, which sets its own.
          const TDone done = std::move(owner.FOnDone);
          if (done) done(result);
        }
      });
    });
  }
  // Owner's thread: the work ends at its next step.
  void Stop() {
    std::lock_guard guard(FLock);
    FStop = true;
  }
  // Owner's thread: from the start until onDone runs.
  bool Running() const { return FThread.joinable(); }

  // The work's thread: true once a stop was asked.
  bool Stopping() {
    std::lock_guard guard(FLock);
    return FStop;
  }

  // The work's thread: posts the progress; false once a stop was asked.
  bool Tick(int64_t Position, int64_t Max) {
    FPoster.PostToOwner([weak = std::weak_ptr<TBackgroundWork*>(FSelf), Position, Max] {
      if (auto self = weak.lock(); self && (*self)->FOnProgress) (*self)->FOnProgress(Position, Max);
    });
    std::lock_guard guard(FLock);
    return !FStop;
  }

 private:
  IBufferPoster& FPoster;
  // The owner's posted calls reach the work only while it lives.
  std::shared_ptr<TBackgroundWork*> FSelf;
  TProgress FOnProgress;
  TDone FOnDone;
  std::mutex FLock;
  bool FStop = false;  // under FLock
  std::thread FThread;
};
