#pragma once
// The part every backend shares: a queue of submitted blocks drained by one device
// thread, which hands each block to Play and then reports it done.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/audio/PcmDevice.h"

class TBlockQueueDevice : public IPcmDevice {
 public:
  ~TBlockQueueDevice() override;
  bool Open(const TPcmFormat& format, std::function<void()> OnBlockDone) override;
  void Submit(const uint8_t* data, size_t bytes) override;
  void Reset() override;
  int64_t PositionFrames() override;
  void Close() override;

 protected:
  // Backend hooks. PlayBlock runs on the device thread and may block while the sound
  // plays; it returns early once Interrupted() turns true.
  virtual bool OpenBackend(const TPcmFormat& format) = 0;
  virtual void PlayBlock(const uint8_t* data, size_t bytes) = 0;
  virtual void DropBackend() {}
  virtual void CloseBackend() {}
  // Frames handed to the backend but not yet heard.
  virtual int64_t BackendDelayFrames() { return 0; }
  bool Interrupted() const;
  // Waits up to the given time; True when a Reset or Close came meanwhile.
  bool WaitInterrupted(std::chrono::microseconds time);
  const TPcmFormat& Format() const { return FFormat; }

 private:
  void Run();
  // Reports every queued block done; the lock is held by the caller.
  size_t DropQueued();

  TPcmFormat FFormat;
  std::function<void()> FOnBlockDone;
  mutable std::mutex FLock;
  std::condition_variable FWake;
  std::deque<std::vector<uint8_t>> FQueue;
  bool FStop = false;
  uint64_t FResetGeneration = 0;
  uint64_t FPlayingGeneration = 0;
  int64_t FFramesPlayed = 0;
  std::thread FThread;
};
