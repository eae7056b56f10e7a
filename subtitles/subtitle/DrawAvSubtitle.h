#pragma once
// Paints a palettised bitmap-subtitle record into a 32-bit bitmap: the frame dump's view.

#include <QImage>
#include <QRect>

struct TAVSubtitle;

// The bitmap becomes the union of the rectangles (bounds), cleared to 0; each pixel of
// index 0..3 takes its rectangle's palette colour. No rectangle: a 0 x 0 bitmap and true;
// an empty union: false.
bool DrawAvSubtitleToBitmap(const TAVSubtitle& subtitle, QImage& bitmap, QRect& bounds);
