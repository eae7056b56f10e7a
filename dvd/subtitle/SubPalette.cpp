/*
 * Fills a 16-entry colour table with packed ARGB values, either by repacking RGBA records or by
 * converting limited-range YCrCb to RGB.
 */
#include "dvd/subtitle/SubPalette.h"

#include <algorithm>
#include <cmath>

namespace {

uint32_t Channel(double value) {
  // Nearest, ties to even, as the colour tables of the sub-picture writers expect.
  return static_cast<uint32_t>(std::clamp(std::nearbyint(value), 0.0, 255.0));
}

}  // namespace

void TSub_Palette::clear() {
  Fcolor_used = 0;
  Fpalette.fill(0);
}

void TSub_Palette::load_RGBA(std::span<const TRGBA, kEntries> p) {
  for (int i = 0; i < std::min<int>(Fcolor_limit, kEntries); ++i)
    Fpalette[i] = uint32_t{p[i].A} << 24 | uint32_t{p[i].R} << 16 | uint32_t{p[i].G} << 8 | p[i].B;
  Fcolor_used = kEntries;
}

bool TSub_Palette::load_YUV32(std::span<const uint8_t> p) {
  if (p.size() < 4 * kEntries) return false;
  // All entries are checked before the first write, so a bad one leaves the old palette whole.
  for (int i = 0; i < kEntries; ++i) {
    const uint8_t* e = p.data() + 4 * i;
    if (e[1] < 16 || e[1] > 235 || e[2] < 16 || e[2] > 239 || e[3] < 16 || e[3] > 239) return false;
  }
  for (int i = 0; i < kEntries; ++i) {
    const uint8_t* e = p.data() + 4 * i;
    const double y = e[1] - 16, cr = e[2] - 128, cb = e[3] - 128;
    // White, Y 235 with Cr and Cb 128, gives 1.164 * 219 = 254.9 in each channel, rounded to 255;
    // alpha is forced opaque.
    Fpalette[i] = 0xFF000000u | Channel(1.164 * y + 1.596 * cr) << 16 |
                  Channel(1.164 * y - 0.813 * cr - 0.392 * cb) << 8 | Channel(1.164 * y + 2.017 * cb);
  }
  Fcolor_used = kEntries;
  return true;
}
