/*
 * Waits out each block's duration, 480 frames at 48000 Hz taking 10 ms, unless interrupted.
 */
#include "platform/audio/NullPcmDevice.h"

void TNullPcmDevice::PlayBlock(const uint8_t*, size_t bytes) {
  const int64_t frames = static_cast<int64_t>(bytes) / Format().FrameBytes();
  WaitInterrupted(std::chrono::microseconds(frames * 1000000 / Format().SampleRate));
}
