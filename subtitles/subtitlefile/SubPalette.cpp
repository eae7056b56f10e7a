/*
 * Keeps up to 16 colours as 0xAARRGGBB values and converts them from RGBA, from DVD colour entries
 * and from text. The loaders replace the table, while push adds single colours through IndexOf and
 * falls back on NearestIndex when there is no room. Fcolor_used bounds the searches and the text
 * form, so whatever fills entries must also set it.
 */
#include "subtitles/subtitlefile/SubPalette.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

namespace {

constexpr std::array<TColor32, TSub_Palette::kEntries> kDefault16{
    0x00000000, 0xFFFFFFFF, 0xFF7F7F7F, 0xFF3F3F3F, 0xFF7F0000, 0xFF007F00, 0xFF7F7F00, 0xFF00007F,
    0xFF7F007F, 0xFF007F7F, 0xFFFF0000, 0xFF00FF00, 0xFFFFFF00, 0xFF0000FF, 0xFFFF00FF, 0xFF00FFFF};

uint32_t Channel(double value) {
  // Nearest, ties to even, as the colour tables of the sub-picture writers expect.
  return static_cast<uint32_t>(std::clamp(std::nearbyint(value), 0.0, 255.0));
}

// The XOR leaves differing bits and the mask drops those of alpha.
bool SameRgb(TColor32 a, TColor32 b) { return ((a ^ b) & 0x00FFFFFFu) == 0; }

int HexValue(QChar c) {
  const char16_t u = c.unicode();
  if (u >= '0' && u <= '9') return u - '0';
  if (u >= 'a' && u <= 'f') return u - 'a' + 10;
  if (u >= 'A' && u <= 'F') return u - 'A' + 10;
  return -1;
}

// One "RGB[i]=" entry from pos on; false when none can be read whole.
bool ParsePaletteEntry(const QString& text, qsizetype& pos, int& index, TColor32& colour) {
  const qsizetype start = text.indexOf(QStringLiteral("RGB["), pos);
  if (start < 0) return false;
  const qsizetype close = text.indexOf(u']', start + 4);
  if (close < 0) return false;
  bool ok = false;
  index = text.mid(start + 4, close - start - 4).toInt(&ok);
  if (!ok) return false;
  qsizetype i = close + 1;
  colour = 0;
  for (int byte = 0; byte < 3; ++byte) {
    while (i < text.size() && HexValue(text[i]) < 0) ++i;
    if (i >= text.size()) return false;
    uint32_t value = 0;
    for (int digits = 0; digits < 2 && i < text.size() && HexValue(text[i]) >= 0; ++digits, ++i)
      value = value * 16 + static_cast<uint32_t>(HexValue(text[i]));
    colour |= value << (8 * byte);
  }
  pos = i;
  return true;
}

}  // namespace

void TSub_Palette::clear() {
  Fcolor_used = 0;
  // GetColor also reads entries beyond Fcolor_used, so old colours must not stay behind.
  Fpalette.fill(0);
}

void TSub_Palette::Load_default_16_colors() {
  Fpalette = kDefault16;
  Fcolor_used = kEntries;
}

void TSub_Palette::load_RGBA(std::span<const TRGBA, kEntries> p) {
  for (int i = 0; i < std::min<int>(Fcolor_limit, kEntries); ++i) Fpalette[i] = RGBAToColor32(p[i]);
  Fcolor_used = kEntries;
}

bool TSub_Palette::load_YUV32(std::span<const uint8_t> p) {
  if (p.size() < std::size_t{4} * kEntries) return false;
  // A full check comes before the first write, so a rejected table leaves the palette as it was.
  for (int i = 0; i < kEntries; ++i) {
    const uint8_t* e = p.data() + std::ptrdiff_t{4} * i;
    if (e[1] < 16 || e[1] > 235 || e[2] < 16 || e[2] > 239 || e[3] < 16 || e[3] > 239) return false;
  }
  for (int i = 0; i < kEntries; ++i) {
    const uint8_t* e = p.data() + std::ptrdiff_t{4} * i;
    const double y = e[1] - 16, cr = e[2] - 128, cb = e[3] - 128;
    // Y 235 with Cr and Cb at 128 gives 1.164 x 219 = 254.9, so 255 in each channel: white. Strong
    // chroma can pass 255, which Channel clamps.
    Fpalette[i] = 0xFF000000u | Channel(1.164 * y + 1.596 * cr) << 16 |
                  Channel(1.164 * y - 0.813 * cr - 0.392 * cb) << 8 | Channel(1.164 * y + 2.017 * cb);
  }
  Fcolor_used = kEntries;
  return true;
}

int TSub_Palette::IndexOf(TColor32 color) const {
  for (int i = 0; i < Fcolor_used; ++i)
    if (SameRgb(Fpalette[i], color)) return i;
  return -1;
}

// Compares squared distances, so no root is needed. Between black and white, 0x808080 is 3 x 128²
// = 49152 from black and 3 x 127² = 48387 from white, so white wins.
int TSub_Palette::NearestIndex(TColor32 color) const {
  int best = 0;
  int64_t best_distance = INT64_MAX;
  for (int i = 0; i < Fcolor_used; ++i) {
    int64_t d = 0;
    for (int shift : {16, 8, 0}) {
      const int delta = static_cast<int>(Fpalette[i] >> shift & 0xFF) - static_cast<int>(color >> shift & 0xFF);
      d += static_cast<int64_t>(delta) * delta;
    }
    if (d < best_distance) {
      best_distance = d;
      best = i;
    }
  }
  return best;
}

int TSub_Palette::push(TColor32 color) {
  // A match returns before anything is stored, so the entry keeps its first alpha.
  if (const int i = IndexOf(color); i >= 0) return i;
  if (Fcolor_used < std::min<int>(Fcolor_limit, kEntries)) {
    Fpalette[Fcolor_used] = color;
    return Fcolor_used++;
  }
  return NearestIndex(color);
}

// Alpha is not written: 0xFF7F0000 at index 4 becomes "RGB[4]=00 00 7F".
QString TSub_Palette::Palette_String() const {
  QStringList entries;
  for (int i = 0; i < Fcolor_used; ++i) {
    const TColor32 c = Fpalette[i];
    entries << QStringLiteral("RGB[%1]=%2 %3 %4")
                   .arg(i)
                   .arg(c & 0xFF, 2, 16, QChar(u'0'))
                   .arg(c >> 8 & 0xFF, 2, 16, QChar(u'0'))
                   .arg(c >> 16 & 0xFF, 2, 16, QChar(u'0'))
                   .toUpper();
  }
  return entries.join(u' ');
}

void TSub_Palette::SetPalette_String(const QString& value) {
  clear();
  qsizetype pos = 0;
  int index = 0;
  TColor32 colour = 0;
  while (ParsePaletteEntry(value, pos, index, colour)) {
    // An index out of range is passed over; pos has already moved on, so reading continues with
    // the next entry.
    if (index < 0 || index >= std::min<int>(Fcolor_limit, kEntries)) continue;
    Fpalette[index] = colour;
    // The highest index decides: a lone "RGB[5]" entry makes six used, the first five being 0.
    Fcolor_used = std::max<uint8_t>(Fcolor_used, static_cast<uint8_t>(index + 1));
  }
}
