#pragma once
// Signed 16-bit interleaved samples between FFmpeg's frames and the outside codec
// libraries' buffers, for the modules and the decoders over them.

#include <cstdint>
#include <vector>

#include "media/ff/AvEntries.h"

// Appends the frame's samples (FLTP, FLT, S16 or S16P) as s16 interleaved at out, at
// most room bytes; the bytes written.
uint32_t WriteS16(const AVFrame& frame, uint8_t* out, uint32_t room);
// Lays the samples into frame as one s16 interleaved buffer of its own.
int MakeS16Frame(AVFrame* frame, const std::vector<uint8_t>& pcm, int channels, int sample_rate, int64_t pts);
