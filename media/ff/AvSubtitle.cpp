/*
 * Manages the memory of a subtitle record through the bound avutil entries. Allocation keeps
 * num_rects in step with the rectangles that exist, so after a failure halfway FreeAvSubtitle can
 * still release what was made. Allocation overwrites rects without releasing it, so a filled
 * record has to be freed first.
 */
#include "media/ff/AvSubtitle.h"

#include "media/ff/AvLibraries.h"

void ClearAvSubtitle(TAVSubtitle& subtitle) { subtitle = TAVSubtitle{}; }

bool AllocAvSubtitleRects(TAVSubtitle& subtitle, int n) {
  subtitle.num_rects = 0;
  subtitle.rects = nullptr;
  if (n < 1) return true;
  const TAvutilEntries& util = Avutil();
  // An array of pointers, each rectangle allocated below.
  // NOLINTNEXTLINE(bugprone-sizeof-expression)
  subtitle.rects = static_cast<TAVSubtitleRect**>(util.av_mallocz(sizeof(TAVSubtitleRect*) * static_cast<size_t>(n)));
  if (!subtitle.rects) return false;
  for (int i = 0; i < n; ++i) {
    auto* rect = static_cast<TAVSubtitleRect*>(util.av_mallocz(sizeof(TAVSubtitleRect)));
    if (!rect) return false;
    subtitle.rects[i] = rect;
    // Raised only once the rectangle is stored: if the third of 3 allocations fails, num_rects is
    // 2 and FreeAvSubtitle visits just those two.
    subtitle.num_rects = static_cast<uint32_t>(i) + 1;
  }
  return true;
}

bool AvSubtitleIsEmpty(const TAVSubtitle* subtitle) {
  if (!subtitle || !subtitle->rects) return true;
  for (uint32_t i = 0; i < subtitle->num_rects; ++i) {
    const TAVSubtitleRect* r = subtitle->rects[i];
    if (r && r->w && r->h && r->pict.linesize[0] && r->pict.data[0]) return false;
  }
  return true;
}

void FreeAvSubtitle(TAVSubtitle& subtitle) {
  if (subtitle.rects) {
    const TAvutilEntries& util = Avutil();
    for (uint32_t i = 0; i < subtitle.num_rects; ++i) {
      TAVSubtitleRect* r = subtitle.rects[i];
      if (!r) continue;
      for (uint8_t*& plane : r->pict.data) util.av_freep(&plane);
      util.av_freep(&r->text);
      util.av_freep(&r->ass);
      util.av_freep(&subtitle.rects[i]);
    }
    util.av_freep(&subtitle.rects);
  }
  subtitle.num_rects = 0;
}
