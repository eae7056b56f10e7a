/*
 * Owns one sub-picture unit and gives it to a packet without copying; rendering empties the frame,
 * so a second call returns 0.
 */
#include "subtitles/subtitlefile/SubIdxSubtitleFrame.h"

#include "subtitles/subtitlefile/AbstractSubtitleFile.h"
#include "media/ff/AvLibraries.h"
#include "media/ff/AvPackets.h"

TSubIdxSubtitleFrame::~TSubIdxSubtitleFrame() {
  if (FData) Avutil().av_free(FData);
}

void TSubIdxSubtitleFrame::SetData(uint8_t* data, int size) {
  if (FData) Avutil().av_free(FData);
  FData = data;
  FDatasize = size;
}

int TSubIdxSubtitleFrame::RenderDVD(AVPacket* Pkt, bool, QImage*, TSub_Palette&) {
  if (!Pkt || !FData) return 0;
  const int size = FDatasize;
  // FData is cleared before the handover, so the destructor cannot free the packet's buffer.
  if (!AdoptAvPacketData(Pkt, std::exchange(FData, nullptr), size)) return 0;
  FDatasize = 0;
  Pkt->flags = AV_PKT_FLAG_KEY;
  // Milliseconds to 90 kHz ticks: 1000 ms is 90000.
  Pkt->pts = Pkt->dts = FromMs * 90;
  Pkt->duration = DurationMs * 90;
  Pkt->stream_index = Source_Index;
  Pkt->pos = FFilePos;
  if (FParent) FParent->inc_Built_Entries();
  return size;
}
