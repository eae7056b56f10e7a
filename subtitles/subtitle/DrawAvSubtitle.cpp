/*
 * Paints in two passes: the first finds the union of the rectangles, the second looks up each
 * pixel's index in its rectangle's palette. Later rectangles overwrite earlier ones where they
 * overlap.
 */
#include "subtitles/subtitle/DrawAvSubtitle.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstddef>
#include <cstring>

#include "dvd/subtitlestyle/SubtitleColor.h"
#include "media/ff/AvSubtitle.h"

bool DrawAvSubtitleToBitmap(const TAVSubtitle& subtitle, QImage& bitmap, QRect& bounds) {
  bounds = QRect();
  if (subtitle.num_rects == 0 || !subtitle.rects) {
    bitmap = QImage();
    return true;
  }
  int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
  for (uint32_t i = 0; i < subtitle.num_rects; ++i) {
    const TAVSubtitleRect* r = subtitle.rects[i];
    if (!r) continue;
    // Rectangles without a picture still widen the union, though the second pass skips them.
    left = std::min(left, r->x);
    top = std::min(top, r->y);
    right = std::max(right, r->x + r->w);
    bottom = std::max(bottom, r->y + r->h);
  }
  if (left >= right || top >= bottom) {
    bitmap = QImage();
    return false;
  }
  bounds = QRect(left, top, right - left, bottom - top);
  bitmap = QImage(bounds.size(), QImage::Format_ARGB32);
  if (bitmap.isNull()) return false;
  bitmap.fill(0);
  bool painted = false;
  for (uint32_t i = 0; i < subtitle.num_rects; ++i) {
    const TAVSubtitleRect* r = subtitle.rects[i];
    if (!r || !r->pict.data[0] || r->w <= 0 || r->h <= 0) continue;
    std::array<TColor32, 4> colours{};
    // Indexes from known upwards leave the bitmap pixel as it was. Without a palette plane the
    // colours stay 0.
    const int known = std::clamp(r->nb_colors, 0, 4);
    for (int c = 0; c < known && r->pict.data[1]; ++c) {
      TRGBA rgba;
      std::memcpy(&rgba, r->pict.data[1] + std::ptrdiff_t{4} * c, 4);
      colours[c] = RGBAToColor32(rgba);
    }
    for (int y = 0; y < r->h; ++y) {
      const uint8_t* src = r->pict.data[0] + static_cast<ptrdiff_t>(y) * r->pict.linesize[0];
      // Positions are relative to the union: with left at 40, a rectangle at x 100 starts in
      // column 60.
      auto* dst = reinterpret_cast<TColor32*>(bitmap.scanLine(r->y - top + y)) + (r->x - left);
      for (int x = 0; x < r->w; ++x)
        if (src[x] < known) dst[x] = colours[src[x]];
    }
    painted = true;
  }
  return painted;
}
