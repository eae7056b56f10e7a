#pragma once
// One decoded audio frame in the format a reader asked for, labelled with what it
// holds after conversion (never with what the decoder was asked for).

#include <cstdint>
#include <vector>

#include "media/ff/AvEntries.h"

struct TAvDecodedAudio {
  int channels = 0, sample_rate = 0, samples = 0;
  uint64_t channel_mask = 0;                   // the speakers (AV_CH_* bits) in order; 0 when the decoder names none
  AVSampleFormat format = AV_SAMPLE_FMT_NONE;  // interleaved
  int64_t pts = AV_NOPTS_VALUE;                // microseconds
  std::vector<uint8_t> data;
};

// The frame converted to out (interleaved). AC-3 and E-AC-3 frames of five channels
// become six, the missing 5.1 speaker silent, because the consumers of these streams
// expect their 5.1 layout; every other stream keeps its channel count. False when the
// frame's format is unknown or it has no channels.
bool MakeDecodedAudio(const AVFrame& frame, AVCodecID codec, AVSampleFormat out, AVRational time_base,
                      TAvDecodedAudio& audio);

// Interleaved s32 samples to s16 in place, keeping the high half (truncated, as FFmpeg
// narrows integer samples).
void NarrowS32ToS16(TAvDecodedAudio& audio);
