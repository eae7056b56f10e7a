#pragma once
// The chosen drive's write engine, behind a header of its own, so that the engine's
// steps see only what they use of the drive layer.

#include <memory>

#include "apps/engine/core/DiscDetails.h"

class TAbstractDevice;
class TWriteEngine;

class TEngineWriter {
 public:
  // Its log lines go to the program's log.
  explicit TEngineWriter(TAbstractDevice& device);
  ~TEngineWriter();
  TEngineWriter(const TEngineWriter&) = delete;
  TEngineWriter& operator=(const TEngineWriter&) = delete;

  TAbstractDevice& Device() const { return FDevice; }
  TWriteEngine& Engine() const { return *FEngine; }
  TDiscDetails ReadDisc(int sectorSize) const;
  // Erases a rewritable disc (quick or full); true when it ended blank.
  bool Erase(bool quick);
  // What a blank disc needs before it takes a write (a DVD+RW or BD-RE format).
  bool Prepare();
  void SetHdBurn(bool v);

 private:
  TAbstractDevice& FDevice;
  std::unique_ptr<TWriteEngine> FEngine;
};
