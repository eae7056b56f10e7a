#pragma once
// The suite's bitmap subtitle record, passed between the subtitle maps, the sub-picture
// codec and the encoder. FFmpeg 5.1's AVSubtitleRect has no picture, so the record is
// our own; every buffer it points to is av_malloc'd so FreeAvSubtitle can release it.

#include <cstdint>

struct TAVPicture {
  uint8_t* data[4];  // plane 0: palette indices; plane 1: RGBA palette
  int linesize[4];
};

struct TAVSubtitleRect {
  int x, y, w, h;
  int nb_colors;
  TAVPicture pict;
  int subt_type;  // 1: bitmap
  char* text;
  char* ass;
};

struct TAVSubtitle {
  uint16_t format;  // 0: bitmap
  uint16_t dummy;
  uint32_t start_display_time, end_display_time;  // ms after pts
  uint32_t num_rects;
  TAVSubtitleRect** rects;
  int64_t pts;
  bool ForceDisplay;  // shown even when subtitles are off
  bool Pal;           // for a 25-frame PAL picture, else NTSC
};

void ClearAvSubtitle(TAVSubtitle& subtitle);
// n < 1: no array, num_rects 0, true. Otherwise n zeroed rectangles; false when memory
// runs out, num_rects then counting the rectangles that were allocated.
bool AllocAvSubtitleRects(TAVSubtitle& subtitle, int n);
// True for null or when no rectangle has a width, a height, a first line size and a
// first plane.
bool AvSubtitleIsEmpty(const TAVSubtitle* subtitle);
// Releases the rectangles (planes, texts) and the array; num_rects becomes 0.
void FreeAvSubtitle(TAVSubtitle& subtitle);
