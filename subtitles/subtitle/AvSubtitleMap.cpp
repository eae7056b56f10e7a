/*
 * Hands the rendered index pixels over as one palettised subtitle rectangle and resamples such
 * rectangles for another picture size. Build_AvSubtitle reads the frame buffer, so rendering has
 * to come first; it copies the clipped text area, then calls RescaleAvSubtitle when the render and
 * target resolutions differ. That function works out each new rectangle, allocates its picture and
 * lets ResizeSubtitlePicture fill it line by line through ResizeSubtitleLine. The palette plane is
 * never resampled, only the index plane.
 */
#include "subtitles/subtitle/AvSubtitleMap.h"

#include <cmath>
#include <cstring>

#include "media/ff/AvLibraries.h"

namespace {

// Odd values go up by one and even ones stay: 5 becomes 6, 6 stays 6.
int EvenUp(int v) { return v + (v & 1); }

// Scales one axis of a rectangle; it stays even and inside the target.
void ScaleAxis(int& pos, int& size, float scale, int limit) {
  const int old_pos = pos, old_size = size;
  // The far edge is scaled rather than the size, so rounding the position does not shift the end.
  // With position 100, size 50 and scale 1.5, the position is 150, the end 225, and the size 75
  // becomes 76.
  pos = EvenUp(static_cast<int>(std::nearbyint(static_cast<float>(old_pos) * scale)));
  size = EvenUp(static_cast<int>(std::nearbyint(static_cast<float>(old_pos + old_size) * scale)) - pos);
  // Steps of 2 keep both values even. The larger of the two gives way: position 90 and size 20
  // with limit 100 end at position 80, size 20.
  while (pos + size > limit && size > 0) {
    if (size < pos)
      pos -= 2;
    else
      size -= 2;
  }
}

}  // namespace

bool TAvSubtitleMap::Build_AvSubtitle(TAVSubtitle& AVS, int Res_x, int Res_Y) {
  const TTypeSettingEntry& s = *FTypeSettingEntry;
  const QRect r = ClippedRect();
  const int w = r.width(), h = r.height();
  if (r.isEmpty() || w <= 0 || h <= 0) return false;
  const TAvutilEntries& util = Avutil();
  if (AVS.num_rects != 1 || !AVS.rects || !AVS.rects[0]) {
    FreeAvSubtitle(AVS);
    if (!AllocAvSubtitleRects(AVS, 1)) return false;
  }
  TAVSubtitleRect& rect = *AVS.rects[0];
  // A reused rectangle still owns its old planes. av_freep also nulls each pointer, so an early
  // return below leaves no dangling plane for the caller to free again.
  for (uint8_t*& plane : rect.pict.data) util.av_freep(&plane);
  rect.x = EvenUp(r.left());
  rect.y = EvenUp(r.top());
  rect.w = EvenUp(w);
  rect.h = EvenUp(h);
  rect.pict.linesize[0] = rect.w;
  rect.nb_colors = 4;
  rect.subt_type = 1;
  rect.pict.data[1] = static_cast<uint8_t*>(util.av_malloc(1024));
  if (!rect.pict.data[1]) return false;
  // Zeroed because rounding up can add a column and a row that the copy loop never writes: a 5 x 3
  // area gets a 6 x 4 picture whose extra pixels stay index 0.
  rect.pict.data[0] = static_cast<uint8_t*>(util.av_mallocz(static_cast<size_t>(rect.w) * static_cast<size_t>(rect.h)));
  if (!rect.pict.data[0]) return false;
  // The order is the pixel index: 0 background, 1 text, 2 outline, 3 shadow.
  const uint32_t palette[4] = {SwapRedBlue(s.BackGroundColor()), SwapRedBlue(s.TextColor()),
                               SwapRedBlue(s.OutlineColor()), SwapRedBlue(s.ShadowColor())};
  std::memcpy(rect.pict.data[1], palette, sizeof palette);
  for (int line = 0; line < h; ++line) {
    const auto* src = reinterpret_cast<const TColor32*>(FFrameBuffer.constScanLine(r.top() + line)) + r.left();
    uint8_t* dst = rect.pict.data[0] + static_cast<ptrdiff_t>(line) * rect.w;
    for (int x = 0; x < w; ++x) {
      // The index is the low byte of the 32-bit pixel; anything above 3 has no palette entry and
      // becomes background.
      const uint8_t v = static_cast<uint8_t>(src[x]);
      dst[x] = v < 4 ? v : 0;
    }
  }
  if (s.RenderResX() != Res_x || s.RenderResY() != Res_Y)
    RescaleAvSubtitle(AVS, QSize(s.RenderResX(), s.RenderResY()), QSize(Res_x, Res_Y));
  return true;
}

void RescaleAvSubtitle(TAVSubtitle& subtitle, QSize render, QSize target) {
  if (render.width() <= 0 || render.height() <= 0 || !subtitle.rects) return;
  const float sx = static_cast<float>(target.width()) / static_cast<float>(render.width());
  const float sy = static_cast<float>(target.height()) / static_cast<float>(render.height());
  if (sx >= 0.9f && sx <= 1.1f && sy >= 0.9f && sy <= 1.1f) return;
  const TAvutilEntries& util = Avutil();
  for (uint32_t i = 0; i < subtitle.num_rects; ++i) {
    TAVSubtitleRect* rect = subtitle.rects[i];
    if (!rect) continue;
    // This copy keeps the old size, line size and plane pointer, which the resize reads after rect
    // has been changed.
    const TAVSubtitleRect old = *rect;
    ScaleAxis(rect->x, rect->w, sx, target.width());
    ScaleAxis(rect->y, rect->h, sy, target.height());
    rect->pict.linesize[0] = rect->w;
    const size_t bytes = static_cast<size_t>(std::max(rect->w, 0)) * static_cast<size_t>(std::max(rect->h + 1, 0));
    rect->pict.data[0] = static_cast<uint8_t*>(util.av_mallocz(std::max<size_t>(bytes, 1)));
    ResizeSubtitlePicture(&old, rect);
    uint8_t* old_picture = old.pict.data[0];
    util.av_freep(&old_picture);
  }
}

bool ResizeSubtitlePicture(const TAVSubtitleRect* S, TAVSubtitleRect* D) {
  if (!S || !D || !S->pict.data[0] || !D->pict.data[0] || D->w <= 0 || D->h <= 0 || S->w <= 0 || S->h <= 0)
    return false;
  for (int c = 0; c < D->h; ++c) {
    // Multiplying in 64 bits avoids overflow. From 4 lines to 6, the source lines are 0, 0, 1, 2,
    // 2, 3.
    const int line = static_cast<int>(int64_t{c} * S->h / D->h);
    ResizeSubtitleLine(S->pict.data[0] + static_cast<ptrdiff_t>(line) * S->pict.linesize[0], S->w,
                       D->pict.data[0] + static_cast<ptrdiff_t>(c) * D->pict.linesize[0], D->w);
  }
  return true;
}

void ResizeSubtitleLine(const uint8_t* source, int source_width, uint8_t* destination, int destination_width) {
  if (source_width == destination_width) {
    std::memcpy(destination, source, static_cast<size_t>(destination_width));
    return;
  }
  const float ratio = static_cast<float>(source_width) / static_cast<float>(destination_width);
  // Pixels are picked, not blended, since a mean of two palette indexes would be an unrelated
  // colour. The cap keeps float rounding from reading past the last source pixel.
  for (int x = 0; x < destination_width; ++x)
    destination[x] = source[std::min(static_cast<int>(static_cast<float>(x) * ratio), source_width - 1)];
}
