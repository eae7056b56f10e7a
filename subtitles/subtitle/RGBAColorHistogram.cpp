/*
 * Counts how often palette indexes occur in a bitmap rectangle, orders the entries and looks
 * colours up among them. After Init the position equals the index until a sort reorders the list;
 * each entry keeps its own index. Find and AddColor search by halves and need ascending colour
 * values, while NearestIndex takes entries in any order.
 */
#include "subtitles/subtitle/RGBAColorHistogram.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "media/ff/AvSubtitle.h"

void TRGBA_Color_Histogram::Init(TAVSubtitleRect& rect) {
  FItems.clear();
  const uint8_t* pixels = rect.pict.data[0];
  const uint8_t* palette = rect.pict.data[1];
  if (pixels && rect.w > 0 && rect.h > 0) {
    for (int r = 0; r < rect.h; ++r) {
      const uint8_t* row = pixels + static_cast<ptrdiff_t>(r) * rect.pict.linesize[0];
      for (int x = 0; x < rect.w; ++x) {
        const int index = row[x];
        // The list grows up to the highest index seen: a first pixel of 3 adds entries 0 to 3 at
        // once, and 0 to 2 keep count 0 until they occur.
        while (Count() <= index) {
          TRGBA colour{0, 0, 0, 0};
          if (palette && Count() < rect.nb_colors) std::memcpy(&colour, palette + std::ptrdiff_t{4} * Count(), 4);
          FItems.push_back({colour, Count(), 0});
        }
        ++FItems[static_cast<size_t>(index)].count;
      }
    }
  }
  rect.nb_colors = std::max(rect.nb_colors, Count());
}

void TRGBA_Color_Histogram::Sort_By_Count() {
  std::ranges::stable_sort(FItems, [](const TRGBA_Color_Entry& a, const TRGBA_Color_Entry& b) {
    return a.count != b.count ? a.count > b.count : a.value() > b.value();
  });
}

void TRGBA_Color_Histogram::Sort_By_brigthness(bool background_first) {
  std::ranges::stable_sort(FItems, [](const auto& a, const auto& b) { return a.value() > b.value(); });
  if (background_first && FItems.size() > 1) std::rotate(FItems.begin(), FItems.end() - 1, FItems.end());
}

int TRGBA_Color_Histogram::NearestIndex(uint32_t value) const {
  int best = 0;
  uint64_t best_distance = UINT64_MAX;
  for (int i = 0; i < Count(); ++i) {
    const uint64_t v = FItems[static_cast<size_t>(i)].value();
    if (v == value) return i;
    // For target 100 an entry of 130 is at distance 30 and one of 90 at 40, so 130 wins.
    const uint64_t d = v > value ? v - value : 4 * (uint64_t{value} - v);
    if (d < best_distance) {
      best_distance = d;
      best = i;
    }
  }
  return best;
}

bool TRGBA_Color_Histogram::Find(uint32_t value, int& index) const {
  const auto it = std::ranges::lower_bound(FItems, value, {}, &TRGBA_Color_Entry::value);
  // Set on a miss too: it is then the place where AddColor can insert without breaking the order.
  index = static_cast<int>(it - FItems.begin());
  return it != FItems.end() && it->value() == value;
}

void TRGBA_Color_Histogram::AddColor(TRGBA color) {
  int index = 0;
  if (Find(RGBAValue(color), index))
    ++FItems[static_cast<size_t>(index)].count;
  else
    FItems.insert(FItems.begin() + index, TRGBA_Color_Entry{color, 0, 1});
}
