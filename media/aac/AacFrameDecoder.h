#pragma once
// FAAD2 driven one call at a time: each call decodes from the front of the input into
// the caller's buffer and says how many input bytes it consumed, so a packet holding
// several frames (or garbage before the first) is fed again from where it stopped.

#include <cstdint>
#include <memory>
#include <span>

#include "media/aac/AacOutputFormat.h"

struct TFaadEntries;

// Owns a FAAD2 decoder handle (an opaque pointer).
struct TNeAACDecClose {
  void operator()(void* handle) const;
};
using TNeAACDecPtr = std::unique_ptr<void, TNeAACDecClose>;

struct TAacStreamInfo {
  int sample_rate = 0;
  int channels = 0;
  int frame_size = 0;    // samples per channel of the last frame
  int64_t bit_rate = 0;  // of the last frame
};

class TAacFrameDecoder {
 public:
  // request_channels 1 or 2 asks FAAD2 for its down-mix. With decoder-specific data the
  // decoder is ready at once, else the first stream header sets it up. 0, or -1 when
  // FAAD2 cannot be loaded or opened or refuses the data (logged).
  int Init(AVSampleFormat requested, int request_channels, int sample_rate, std::span<const uint8_t> extradata);
  // Input bytes consumed. *out_size: the room in out on entry; on return the bytes
  // written, whole sample frames only, never more than the room (a negative room is
  // left as it is and nothing is written).
  int Decode(uint8_t* out, int* out_size, const uint8_t* in, int in_size);

  const TAacOutputFormat& Output() const { return FOutput; }
  const TAacStreamInfo& Info() const { return FInfo; }
  bool Initialised() const { return FInitialised; }

 private:
  bool OpenHandle();
  int Setup(const uint8_t* in, int in_size, bool& done);
  int DecodeFrame(uint8_t* out, int room, int* out_size, const uint8_t* in, int in_size, int consumed);

  const TFaadEntries* FFaad = nullptr;  // set by Init
  TNeAACDecPtr FHandle;
  TAacOutputFormat FOutput{};
  TAacStreamInfo FInfo;
  bool FInitialised = false;
  bool FDownmix = false;
  int FDefaultRate = -1;  // -1: FAAD2's own
};
