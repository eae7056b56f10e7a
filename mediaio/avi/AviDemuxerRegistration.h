#pragma once
// The AVI reader's entry in the media registry, listed ahead of FFmpeg's demuxers.

#include "media/ff/AvEntries.h"

// 100 for RIFF "AVI ", "AVI\x19" and ON2's "ON2 "/"ON2f", else 0.
int AviReadProbe(const AVProbeData* probe);
// Lists the reader; calling it again changes nothing.
void RegisterAviDemuxer();
