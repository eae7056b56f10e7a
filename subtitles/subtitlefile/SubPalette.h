#pragma once
// The 16-colour table of DVD sub-pictures, its text form, and its loaders from the two
// encodings subtitle sources carry: RGBA records and DVD colour-table entries
// (unused, Y, Cr, Cb).

#include <QString>
#include <array>
#include <cstdint>
#include <span>

#include "dvd/subtitlestyle/SubtitleColor.h"

class TSub_Palette {
 public:
  static constexpr int kEntries = 16;

  void clear();
  bool empty() const { return Fcolor_used == 0; }
  void Load_default_16_colors();
  // All 16 entries count as used.
  void load_RGBA(std::span<const TRGBA, kEntries> p);
  // 16 entries of 4 bytes; false, and the palette untouched, when fewer bytes are given,
  // a Y lies outside 16..235 or a Cr or Cb outside 16..239.
  bool load_YUV32(std::span<const uint8_t> p);
  void Assign(const TSub_Palette& Source) { *this = Source; }

  // The used entry of the same red, green and blue (alpha ignored), else the colour
  // appended while there is room, else the nearest used entry.
  int push(TColor32 color);
  int push(TRGBA color) { return push(RGBAToColor32(color)); }
  // The used entry nearest in red, green and blue; the first of equals; 0 when none.
  int NearestIndex(TColor32 color) const;
  // The used entry of the same red, green and blue, else -1.
  int IndexOf(TColor32 color) const;

  // "RGB[i]=BB GG RR" per used entry, joined by blanks: the lowest byte first.
  QString Palette_String() const;
  // Clears, then reads entries until one cannot be read whole; alpha comes back 0.
  void SetPalette_String(const QString& value);

  TColor32 GetColor(int Index) const { return Index >= 0 && Index < kEntries ? Fpalette[Index] : 0; }
  int color_used() const { return Fcolor_used; }
  int color_limit() const { return Fcolor_limit; }

 private:
  uint16_t Fcolor_limit = kEntries;
  std::array<TColor32, kEntries> Fpalette{};
  uint8_t Fcolor_used = 0;
};
