#include "media/ff/AvPackets.h"

#include <algorithm>

#include "media/ff/AvLibraries.h"

AVPacket* InitAvPacket(AVPacket* packet) {
  if (!packet) return nullptr;
  packet->pts = packet->dts = AV_NOPTS_VALUE;
  packet->pos = -1;
  packet->duration = 0;
  packet->flags = 0;
  packet->stream_index = 0;
  return packet;
}

void FreeAvPacket(AVPacket* packet) {
  if (!packet) return;
  Avcodec().av_packet_unref(packet);
  packet->data = nullptr;
  packet->size = 0;
}

void DestructAvPacket(void*, uint8_t* data) { Avutil().av_free(data); }

bool AdoptAvPacketData(AVPacket* packet, uint8_t* data, int size) {
  const TAvutilEntries& util = Avutil();
  FreeAvPacket(packet);
  AVBufferRef* buf = size >= 0 ? util.av_buffer_create(data, static_cast<size_t>(size) + AV_INPUT_BUFFER_PADDING_SIZE,
                                                       DestructAvPacket, nullptr, 0)
                               : nullptr;
  if (!buf) {
    util.av_free(data);
    return false;
  }
  packet->buf = buf;
  packet->data = data;
  packet->size = size;
  return true;
}

// A count larger than what is left would point past the buffer: it consumes the rest.
bool ConsumeAvPacketBytes(AVPacket* packet, int n) {
  if (n > 0) {
    n = std::min(n, packet->size);
    packet->data += n;
    packet->size -= n;
  }
  return packet->size > 0;
}

void InitPtsStamp(TPtsStamp& stamp) {
  stamp.value = 0;
  stamp.pts = AV_NOPTS_VALUE;
}
