#pragma once
// What the encoder encodes when its caller gives no picture or audio event: a tone
// sweeping from 100 Hz and a moving pattern with random squares.

#include <cstdint>

#include "picture/core/Picture.h"

// Interleaved 16-bit samples of frame_size frames starting at sample first_sample.
void FillTestTone(int16_t* samples, int frame_size, int channels, int sample_rate, int64_t first_sample);
// A YUV 4:2:0 picture at time pts (seconds).
void FillTestPicture(TQelPictureBase& picture, double pts);
