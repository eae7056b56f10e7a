#pragma once
// Decoded audio turned into the interleaved sample format a reader asked for. Decoders
// of FFmpeg 5 give what they give (often planar float) whatever was requested, so every
// frame goes through here. The conversions are libswresample's: integer formats shift,
// float to integer rounds to nearest (even) and clips, so s16 output equals what the
// ffmpeg program writes for "-f s16le".

#include <cstdint>
#include <vector>

#include "media/ff/AvEntries.h"

// The interleaved formats a reader can ask for: u8, s16, s32, flt, dbl.
bool IsAvOutputSampleFormat(AVSampleFormat format);
// Bytes per sample of any of FFmpeg's sample formats (planar or not), 0 for none.
int AvBytesPerSample(AVSampleFormat format);
bool AvSampleFormatIsPlanar(AVSampleFormat format);
// The interleaved twin of a planar format; any other format as it is.
AVSampleFormat AvPackedSampleFormat(AVSampleFormat format);

// Output channel c takes input channel map[c], or silence for -1.
using TAvChannelMap = std::vector<int>;

// Appends samples × map.size() interleaved samples of format out to dest, reading the
// frame's planes as the frame's own format says. False, with dest unchanged, for a format
// it does not know or a map that names a channel the frame lacks.
bool ConvertAvSamples(const AVFrame& frame, const TAvChannelMap& map, AVSampleFormat out, std::vector<uint8_t>& dest);

// The frame's channels as they are (0, 1, ... n-1).
TAvChannelMap IdentityChannelMap(int channels);
// A five-channel frame placed into 5.1 order (FL FR FC LFE SL SR, back speakers taking
// the side places) with the slot it lacks silent; empty when the five channels do not
// fit into 5.1 that way.
TAvChannelMap FiveToSixChannelMap(const AVChannelLayout& layout);
