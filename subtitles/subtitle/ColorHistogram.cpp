/*
 * Counts colours in a vector kept in ascending colour order, which the binary search in Find
 * relies on. Init sorts by occurrence last, so Find and AddColor fit only before that step or
 * after a Clear.
 */
#include "subtitles/subtitle/ColorHistogram.h"

#include <algorithm>

void TColor_Histogram::Init(const QImage& bitmap) {
  FItems.clear();
  const QImage image =
      bitmap.format() == QImage::Format_ARGB32 ? bitmap : bitmap.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < image.height(); ++y) {
    const auto* line = reinterpret_cast<const TColor32*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x) AddColor(line[x]);
  }
  Sort_By_Occurence();
}

bool TColor_Histogram::Find(TColor32 color, int& index) const {
  const auto it = std::ranges::lower_bound(FItems, color, {}, &TColor_Entry::color);
  index = static_cast<int>(it - FItems.begin());
  return it != FItems.end() && it->color == color;
}

void TColor_Histogram::AddColor(TColor32 color) {
  int index = 0;
  if (Find(color, index))
    ++FItems[static_cast<size_t>(index)].Occurence;
  else
    FItems.insert(FItems.begin() + index, TColor_Entry{color, 1});
}

// The stable sort leaves colours with equal counts in ascending colour order.
void TColor_Histogram::Sort_By_Occurence() { std::ranges::stable_sort(FItems, {}, &TColor_Entry::Occurence); }
