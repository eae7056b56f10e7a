#pragma once
// Packets as the media code fills and empties them, on FFmpeg 5.1's reference-counted
// AVPacket: a packet's data is owned by pkt->buf, so "destructing" a packet is
// releasing that reference (av_packet_unref), and data that an own demuxer allocated
// is handed to the packet through a buffer whose free callback is DestructAvPacket.

#include <cstdint>

#include "media/ff/AvEntries.h"

// pts and dts become AV_NOPTS_VALUE, pos -1, duration, flags and stream index 0. The
// data, its size, its buffer reference and the side data stay as they are. Answers the
// packet (null for null).
AVPacket* InitAvPacket(AVPacket* packet);
// Releases what the packet holds (buffer reference and side data) and leaves it empty,
// data null and size 0. Null does nothing.
void FreeAvPacket(AVPacket* packet);
// The free callback of the buffers AdoptAvPacketData makes: releases the data with av_free.
void DestructAvPacket(void* opaque, uint8_t* data);
// Makes the packet own data (av_malloc'd, with AV_INPUT_BUFFER_PADDING_SIZE zeroed bytes
// after size): what it held before is released. On failure the data is freed and false
// answered, the packet left empty.
bool AdoptAvPacketData(AVPacket* packet, uint8_t* data, int size);
// Advances the data past n bytes (n > 0, at most the bytes left); true while bytes remain.
bool ConsumeAvPacketBytes(AVPacket* packet, int n);

// A time stamp as the demuxers keep it: a reference value and a time that may be unset.
struct TPtsStamp {
  int64_t value;
  int64_t pts;
};
// value 0, pts AV_NOPTS_VALUE.
void InitPtsStamp(TPtsStamp& stamp);
