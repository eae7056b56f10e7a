#pragma once
// The index-colour subtitle map that hands its rendered text to the media side: one
// even-sized palettised rectangle with the style's four colours, scaled to the target
// picture.

#include <QSize>
#include <cstdint>

#include "subtitles/subtitle/SubtitleMap8.h"

class TAvSubtitleMap : public TSubtitleMap8 {
 public:
  using TSubtitleMap8::TSubtitleMap8;

  // After Render: fills AVS with one rectangle scaled from the style's render resolution
  // to Res_x x Res_Y. False when the text rectangle is empty (AVS untouched) or memory
  // ran out (the caller frees AVS with FreeAvSubtitle).
  bool Build_AvSubtitle(TAVSubtitle& AVS, int Res_x, int Res_Y);
};

// Scales every rectangle from render to target size (nearest line and pixel) unless both
// ratios lie in 0.9 .. 1.1; rectangles stay even-sized and inside the target.
void RescaleAvSubtitle(TAVSubtitle& subtitle, QSize render, QSize target);
// Copies S's picture into D's, scaled to D's size; false when either has no picture or D
// no size.
bool ResizeSubtitlePicture(const TAVSubtitleRect* S, TAVSubtitleRect* D);
void ResizeSubtitleLine(const uint8_t* source, int source_width, uint8_t* destination, int destination_width);
