#pragma once
// The read-back of a written disc on a thread of its own, as the ring buffer's: the
// work runs there, its progress and its end reach the owner's thread as posted calls,
// so the owner's loop keeps running and nothing re-enters the run mid-step. A stop is
// asked from the owner's thread and seen by the work at its next step.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "apps/engine/buffer/BufferPoster.h"

// What the work found; the sense of the read that failed, if one did.
struct TReadBackResult {
  bool Equal = true;
  bool ReadFailed = false;
  uint8_t SenseKey = 0, Asc = 0, AscQ = 0;
};

class TReadBackCheck {
 public:
  using TWork = std::function<TReadBackResult(TReadBackCheck&)>;
  using TProgress = std::function<void(int64_t Position, int64_t Max)>;
  using TDone = std::function<void(const TReadBackResult&)>;

  explicit TReadBackCheck(IBufferPoster& poster);
  // Stops the work and waits for it; its posted calls are dropped.
  ~TReadBackCheck();
  TReadBackCheck(const TReadBackCheck&) = delete;
  TReadBackCheck& operator=(const TReadBackCheck&) = delete;

  // Owner's thread: runs work on the check's thread; onProgress and onDone run on the
  // owner's thread, onDone once, after the thread has ended.
  void Start(TWork work, TProgress onProgress, TDone onDone);
  // Owner's thread: the work ends at its next step.
  void Stop();

  // The work's thread: posts the progress; false once a stop was asked.
  bool Tick(int64_t Position, int64_t Max);

 private:
  bool StopAsked();

  IBufferPoster& FPoster;
  // The owner's posted calls reach the check only while it lives.
  std::shared_ptr<TReadBackCheck*> FSelf;
  TProgress FOnProgress;
  TDone FOnDone;
  std::mutex FLock;
  bool FStop = false;  // under FLock
  std::thread FThread;
};
