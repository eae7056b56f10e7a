#pragma once
// The decoded s16 blocks that wait for receive, and the stream's end once drained: the
// send/receive hand-over of the decoders over outside codec libraries.

#include <cstdint>
#include <deque>
#include <vector>

#include "media/ff/AvEntries.h"

class TPendingS16Frames {
 public:
  // A block waits: send refuses more until receive takes it.
  bool Busy() const { return !FPending.empty(); }
  // The stream has ended: receive answers EOF once the queue is empty.
  void Drain() { FDraining = true; }
  // Queues pcm cut to whole frames of channels; a block without a whole frame is dropped.
  void Push(std::vector<uint8_t> pcm, int channels, int64_t pts);
  // The next block as a frame; EAGAIN while none waits, EOF once drained.
  int Receive(AVFrame* frame, int channels, int sample_rate);
  void Clear();

 private:
  struct TPending {
    std::vector<uint8_t> pcm;
    int64_t pts;
  };
  std::deque<TPending> FPending;
  bool FDraining = false;
};
