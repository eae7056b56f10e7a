#pragma once
// The RealMedia reader's entry in the media registry, listed ahead of FFmpeg's demuxers.

#include "media/ff/AvEntries.h"

// 100 for ".RMF" followed by two zero bytes, with more than 6 bytes at hand; else 0.
int RmReadProbe(const AVProbeData* probe);
// Lists the reader; calling it again changes nothing.
void RegisterRealMediaDemuxer();
