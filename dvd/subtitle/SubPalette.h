#pragma once
// The 16-colour table of DVD sub-pictures, loaded from the two encodings subtitle
// sources carry: RGBA records and DVD colour-table entries (unused, Y, Cr, Cb).

#include <array>
#include <cstdint>
#include <span>

// Alpha in the top byte, then red, green, blue.
using TColor32 = uint32_t;

struct TRGBA {
  uint8_t R, G, B, A;
};

class TSub_Palette {
 public:
  static constexpr int kEntries = 16;

  void clear();
  bool empty() const { return Fcolor_used == 0; }
  // All 16 entries count as used.
  void load_RGBA(std::span<const TRGBA, kEntries> p);
  // 16 entries of 4 bytes; false, and the palette untouched, when fewer bytes are given,
  // a Y lies outside 16..235 or a Cr or Cb outside 16..239.
  bool load_YUV32(std::span<const uint8_t> p);
  void Assign(const TSub_Palette& Source) { *this = Source; }

  TColor32 GetColor(int Index) const { return Index >= 0 && Index < kEntries ? Fpalette[Index] : 0; }
  int color_used() const { return Fcolor_used; }
  int color_limit() const { return Fcolor_limit; }

 private:
  uint16_t Fcolor_limit = kEntries;
  std::array<TColor32, kEntries> Fpalette{};
  uint8_t Fcolor_used = 0;
};
