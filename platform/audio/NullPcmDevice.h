#pragma once
// A sound device without sound: each block takes as long as it would play, so the
// output's timing (free blocks, position, close waiting for the end) stays as with a card.

#include "platform/audio/BlockQueueDevice.h"

class TNullPcmDevice : public TBlockQueueDevice {
 public:
  ~TNullPcmDevice() override { Close(); }

 protected:
  bool OpenBackend(const TPcmFormat&) override { return true; }
  void PlayBlock(const uint8_t* data, size_t bytes) override;
};
