#pragma once
// How often each palette index of a bitmap-subtitle rectangle occurs; entry i stands
// for index i. The sub-picture encoder picks its four colours from it.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "dvd/subtitlestyle/SubtitleColor.h"

struct TAVSubtitleRect;

struct TRGBA_Color_Entry {
  TRGBA color;
  int index;
  int count;
  uint32_t value() const { return RGBAValue(color); }
};

class TRGBA_Color_Histogram {
 public:
  // Counts the rectangle's indexes; an index past its palette (nb_colors) counts with
  // colour 0, so a stray index never reads past the palette. The rectangle's colour
  // count is raised to the entry count.
  void Init(TAVSubtitleRect& rect);
  // Descending count; equal counts by descending colour value.
  void Sort_By_Count();
  // Descending colour value; with background_first the last (smallest) entry moves to
  // the front.
  void Sort_By_brigthness(bool background_first);
  // An equal entry at once, else the smallest distance: entry - target above it,
  // 4 x (target - entry) below; the first of equals; 0 when empty.
  int NearestIndex(uint32_t value) const;
  void AddColor(TRGBA color);
  bool Find(uint32_t value, int& index) const;

  int Count() const { return static_cast<int>(FItems.size()); }
  TRGBA_Color_Entry& Items(int Index) { return FItems[static_cast<size_t>(Index)]; }
  const TRGBA_Color_Entry& Items(int Index) const { return FItems[static_cast<size_t>(Index)]; }
  void Clear() { FItems.clear(); }
  void Add(TRGBA_Color_Entry entry) { FItems.push_back(entry); }

 private:
  std::vector<TRGBA_Color_Entry> FItems;
};
