/*
 * Queues copied blocks and plays them in order on one device thread. Submit, Reset and Close
 * change the queue and counters under FLock and wake the thread through FWake. Reset and Close
 * also raise FResetGeneration, which no longer matches the playing block's number and so
 * interrupts it.
 */
#include "platform/audio/BlockQueueDevice.h"

// Backend hooks are out of reach here, so a derived destructor has to call Close itself.
TBlockQueueDevice::~TBlockQueueDevice() { Close(); }

bool TBlockQueueDevice::Open(const TPcmFormat& format, std::function<void()> OnBlockDone) {
  Close();
  if (format.Channels <= 0 || format.SampleRate <= 0 || format.FrameBytes() <= 0) return false;
  if (!OpenBackend(format)) return false;
  FFormat = format;
  FOnBlockDone = std::move(OnBlockDone);
  {
    std::lock_guard lock(FLock);
    FStop = false;
    FFramesPlayed = 0;
  }
  FThread = std::thread([this] { Run(); });
  return true;
}

void TBlockQueueDevice::Submit(const uint8_t* data, size_t bytes) {
  {
    std::lock_guard lock(FLock);
    FQueue.emplace_back(data, data + bytes);
  }
  FWake.notify_all();
}

// Returns the count so that callers can run the callbacks after releasing FLock; one that calls
// Submit would otherwise deadlock.
size_t TBlockQueueDevice::DropQueued() {
  const size_t n = FQueue.size();
  FQueue.clear();
  return n;
}

void TBlockQueueDevice::Reset() {
  size_t dropped = 0;
  {
    std::lock_guard lock(FLock);
    dropped = DropQueued();
    ++FResetGeneration;
    FFramesPlayed = 0;
  }
  FWake.notify_all();
  DropBackend();
  for (size_t i = 0; i < dropped; ++i)
    if (FOnBlockDone) FOnBlockDone();
}

int64_t TBlockQueueDevice::PositionFrames() {
  int64_t played = 0;
  {
    std::lock_guard lock(FLock);
    played = FFramesPlayed;
  }
  // With 48000 frames played and 2400 still in the backend, the position is 45600.
  return std::max<int64_t>(0, played - BackendDelayFrames());
}

void TBlockQueueDevice::Close() {
  if (!FThread.joinable()) return;
  size_t dropped = 0;
  {
    std::lock_guard lock(FLock);
    dropped = DropQueued();
    FStop = true;
    ++FResetGeneration;
  }
  FWake.notify_all();
  DropBackend();
  // Joined before CloseBackend, as PlayBlock may still be using the backend.
  FThread.join();
  for (size_t i = 0; i < dropped; ++i)
    if (FOnBlockDone) FOnBlockDone();
  CloseBackend();
}

bool TBlockQueueDevice::Interrupted() const {
  std::lock_guard lock(FLock);
  return FStop || FPlayingGeneration != FResetGeneration;
}

bool TBlockQueueDevice::WaitInterrupted(std::chrono::microseconds time) {
  std::unique_lock lock(FLock);
  return FWake.wait_for(lock, time, [this] { return FStop || FPlayingGeneration != FResetGeneration; });
}

void TBlockQueueDevice::Run() {
  std::unique_lock lock(FLock);
  for (;;) {
    FWake.wait(lock, [this] { return FStop || !FQueue.empty(); });
    if (FStop) return;
    std::vector<uint8_t> block = std::move(FQueue.front());
    FQueue.pop_front();
    const uint64_t generation = FResetGeneration;
    FPlayingGeneration = generation;
    lock.unlock();
    PlayBlock(block.data(), block.size());
    lock.lock();
    // A block that a Reset cut short is dropped sound, not played sound.
    if (generation == FResetGeneration) FFramesPlayed += static_cast<int64_t>(block.size()) / FFormat.FrameBytes();
    // Unlocked so that the callback may submit the next block.
    lock.unlock();
    if (FOnBlockDone) FOnBlockDone();
    lock.lock();
  }
}
