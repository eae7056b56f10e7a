#include "media/realaudio/PendingS16Frames.h"

#include <algorithm>

#include "media/realaudio/PcmS16.h"

void TPendingS16Frames::Push(std::vector<uint8_t> pcm, int channels, int64_t pts) {
  const size_t frame_bytes = 2 * size_t(std::max(channels, 1));
  pcm.resize(pcm.size() / frame_bytes * frame_bytes);
  if (!pcm.empty()) FPending.push_back({std::move(pcm), pts});
}

int TPendingS16Frames::Receive(AVFrame* frame, int channels, int sample_rate) {
  if (FPending.empty()) return FDraining ? AVERROR_EOF : AVERROR(EAGAIN);
  const TPending& next = FPending.front();
  if (const int err = MakeS16Frame(frame, next.pcm, channels, sample_rate, next.pts); err < 0) return err;
  FPending.pop_front();
  return 0;
}

void TPendingS16Frames::Clear() {
  FPending.clear();
  FDraining = false;
}
