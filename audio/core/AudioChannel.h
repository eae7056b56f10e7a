#pragma once
// One channel of a pin: its speaker and where its samples are.

#include <QString>
#include <cstdint>

#include "audio/core/AlignedBuffer.h"

class TAudioChannelBase {
 public:
  QString name;             // the speaker's name from the table
  uint8_t fdefinition = 0;  // speaker index 0 to 30
  // Bytes from one sample of this channel to the next: the sample size for planar
  // pins, sample size x channel count for interleaved ones.
  int32_t sample_offset = 0;
  uint8_t* sample_buffer = nullptr;  // the channel's first sample

  // Copies the name and the speaker, nothing else.
  void AssignTo(TAudioChannelBase& dest) const {
    dest.name = name;
    dest.fdefinition = fdefinition;
  }

  template <class T>
  T* Samples() const {
    return reinterpret_cast<T*>(sample_buffer);
  }

 private:
  friend class TAudioIO;
  TAlignedBuffer FStorage;  // planar storage of an owning pin
};
