#pragma once
// Random identities for streams: a Mersenne Twister seeded with a fixed value and then
// re-seeded from the processor's time-stamp counter, so identities differ between runs.
// The encoder-side descriptors and the input model each draw from a generator of their
// own; draws are serialised, since files are opened on worker threads too.

#include <cstdint>
#include <mutex>
#include <random>

class TUidGenerator {
 public:
  TUidGenerator();
  uint32_t Next();

 private:
  std::mutex FLock;
  std::mt19937 FEngine;
};

TUidGenerator& EncoderUidGenerator();
TUidGenerator& InputModelUidGenerator();
