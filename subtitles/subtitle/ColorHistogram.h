#pragma once
// How often each colour occurs in a 32-bit bitmap; counted in ascending colour order,
// then sorted by occurrence.

#include <QImage>
#include <vector>

#include "dvd/subtitlestyle/SubtitleColor.h"

struct TColor_Entry {
  TColor32 color;
  int Occurence;
};

class TColor_Histogram {
 public:
  // Counts every pixel of the bitmap (ARGB32), then sorts by ascending occurrence.
  void Init(const QImage& bitmap);
  void AddColor(TColor32 color);
  // Binary search in colour order; index is the entry or the insertion point.
  bool Find(TColor32 color, int& index) const;
  void Sort_By_Occurence();

  int Count() const { return static_cast<int>(FItems.size()); }
  const TColor_Entry& Items(int Index) const { return FItems[static_cast<size_t>(Index)]; }
  void Clear() { FItems.clear(); }

 private:
  std::vector<TColor_Entry> FItems;
};
