/*
 * Converts pictures between RGB layouts. The constructor sorts both formats into kinds and binds a
 * handler: a line copy for equal formats, a pixel loop that passes 8-bit components from Decode to
 * Encode, or a palette lookup. The copy and the pixel loop change no members, but the palette
 * handler rewrites PalPtr and therefore works under a lock.
 */
#include "picture/convert/RgbToRgbConverter.h"

#include "picture/convert/ColorStandards.h"
#include "picture/convert/ConvertHelpers.h"

#include <algorithm>
#include <cstring>

namespace {

// Byte positions of red, green, blue and alpha in a 32- or 24-bit pixel.
struct TBytePositions {
  // a is -1 for 24-bit pixels, so it must be tested before it is used as an index.
  int r, g, b, a;
};

TBytePositions PositionsOf(EPixelFormat f) {
  switch (f) {
    case PFMT_ARGB32: return {1, 2, 3, 0};
    case PFMT_RGBA32: return {0, 1, 2, 3};
    case PFMT_ABGR32: return {3, 2, 1, 0};
    case PFMT_BGRA32: return {2, 1, 0, 3};
    case PFMT_RGB24: return {0, 1, 2, -1};
    // Every format not listed above ends up here, so callers must first make sure that the format
    // is a 24- or 32-bit one.
    default:  // PFMT_BGR24
      return {2, 1, 0, -1};
  }
}

}  // namespace

const TColorConverterClass TRGBtoRGBConverter::Class = {
    "TRGBtoRGBConverter", &TRGBtoRGBConverter::CanConvert,
    [](EPixelFormat s, EPixelFormat d, float, float, float, TYUVStandard) -> std::unique_ptr<TColorConverterBase> {
      return std::make_unique<TRGBtoRGBConverter>(s, d);
    }};

bool TRGBtoRGBConverter::CanConvert(EPixelFormat src, EPixelFormat dst) {
  // The unknown format is ruled out before its table row would be looked up.
  return src != PFMT_UNKNOWN && dst != PFMT_UNKNOWN && PixelFormatRow(src).color_space == CS_RGB &&
         PixelFormatRow(dst).color_space == CS_RGB;
}

// layout is filled just for Packed. For other kinds it keeps bytes = 0, which the dither test in
// the constructor relies on.
TRGBtoRGBConverter::EKind TRGBtoRGBConverter::KindOf(EPixelFormat f, TRgbLayout& layout) {
  if (FormatIn(f, {PFMT_ARGB32, PFMT_RGBA32, PFMT_ABGR32, PFMT_BGRA32})) {
    return EKind::Rgb32;
  }
  if (FormatIn(f, {PFMT_RGB24, PFMT_BGR24})) {
    return EKind::Rgb24;
  }
  if (FormatIn(f, {PFMT_PAL16, PFMT_PAL8, PFMT_PAL4, PFMT_PAL2})) {
    return EKind::Palette;
  }
  return RgbLayoutOf(f, layout) ? EKind::Packed : EKind::None;
}

TRGBtoRGBConverter::TRGBtoRGBConverter(EPixelFormat src_pix_fmt, EPixelFormat dst_pix_fmt)
    : TColorConverterBase(src_pix_fmt, dst_pix_fmt) {
  using namespace std::placeholders;
  srcKind_ = KindOf(src_pix, srcLayout_);
  dstKind_ = KindOf(dst_pix, dstLayout_);
  Src_Skip_Byte = FormatIn(src_pix, {PFMT_ARGB32, PFMT_ABGR32});
  const bool to32or24 = dstKind_ == EKind::Rgb32 || dstKind_ == EKind::Rgb24;
  // Big-endian words and the 4-4-4 layouts are absent, so 24- and 32-bit sources get no handler
  // for them.
  const bool toPacked =
      dstKind_ == EKind::Packed &&
      (dstLayout_.bytes == 1 || FormatIn(dst_pix, {PFMT_RGB565LE, PFMT_BGR565LE, PFMT_RGB555LE, PFMT_BGR555LE}));
  // Tested first, so equal formats are copied rather than decoded pixel by pixel; packed layouts
  // without a conversion of their own can still be copied this way.
  if (src_pix == dst_pix && PixelFormatRow(src_pix).pixel_type != PT_HW && srcKind_ != EKind::None) {
    Bind(std::bind(&TRGBtoRGBConverter::CopyLines, this, _1, _2, _3, _4));
  } else if ((srcKind_ == EKind::Rgb32 || srcKind_ == EKind::Rgb24) && (to32or24 || toPacked)) {
    // Dithering is limited to ARGB32 going to the one-byte layouts with 3 green bits; for other
    // pairs Encode simply drops the low bits.
    dither_ = src_pix == PFMT_ARGB32 && dstLayout_.bytes == 1 && dstLayout_.green.bits == 3;
    Bind(std::bind(&TRGBtoRGBConverter::ConvertLines, this, _1, _2, _3, _4));
  } else if (src_pix == PFMT_RGB555LE && dstKind_ == EKind::Rgb32) {
    Bind(std::bind(&TRGBtoRGBConverter::ConvertLines, this, _1, _2, _3, _4));
  } else if (srcKind_ == EKind::Palette && to32or24) {
    PalSize = 1 << PixelFormatRow(src_pix).cbits;
    // Four bytes per colour suit either destination; a 24-bit one packs its entries at three bytes
    // and leaves the rest unused.
    PalPtr.resize(static_cast<size_t>(PalSize) * 4);
    Bind(std::bind(&TRGBtoRGBConverter::ConvertPaletteLines, this, _1, _2, _3, _4));
  }
}

TRGBtoRGBConverter::TRgba TRGBtoRGBConverter::Decode(const uint8_t* line, int32_t x) const {
  if (srcKind_ == EKind::Packed) {
    const uint32_t w = ReadPackedWord(srcLayout_, line + ptrdiff_t{x} * srcLayout_.bytes);
    return {WidenField(w, srcLayout_.red), WidenField(w, srcLayout_.green), WidenField(w, srcLayout_.blue), 255};
  }
  const TBytePositions p = PositionsOf(src_pix);
  const uint8_t* px = line + ptrdiff_t{x} * (srcKind_ == EKind::Rgb32 ? 4 : 3);
  // A source without alpha decodes as opaque, as packed words do above.
  return {px[p.r], px[p.g], px[p.b], p.a < 0 ? uint8_t{255} : px[p.a]};
}

void TRGBtoRGBConverter::Encode(uint8_t* line, int32_t x, TRgba c, int32_t lineInStripe) const {
  if (dstKind_ == EKind::Rgb32 || dstKind_ == EKind::Rgb24) {
    const TBytePositions p = PositionsOf(dst_pix);
    uint8_t* px = line + ptrdiff_t{x} * (dstKind_ == EKind::Rgb32 ? 4 : 3);
    px[p.r] = c.r;
    px[p.g] = c.g;
    px[p.b] = c.b;
    if (p.a >= 0) {
      px[p.a] = c.a;
    }
    return;
  }
  const int32_t cell = (lineInStripe & 7) * 8 + (x & 7);
  const auto field = [&](uint8_t value, const TRgbField& f) {
    // The amplitude goes on before the low bits are cut, and the limit of 255 keeps the result
    // inside its field: 250 + 20 would give 270 >> 5 = 8, too big for 3 bits, where 255 >> 5 = 7
    // fits.
    const int32_t amplitude = !dither_ ? 0 : f.bits == 3 ? DitherMatrix32[cell] : DitherMatrix73[cell];
    return uint32_t(std::min(value + amplitude, 255) >> (8 - f.bits)) << f.shift;
  };
  const uint32_t word = field(c.r, dstLayout_.red) | field(c.g, dstLayout_.green) | field(c.b, dstLayout_.blue);
  if (dstLayout_.twoPerByte) {
    uint8_t& byte = line[x >> 1];
    // An even pixel writes the high nibble and clears the low one, and the odd pixel after it
    // fills the low one. Pixels must therefore be written from left to right.
    byte = (x & 1) ? static_cast<uint8_t>((byte & 0xF0) | word) : static_cast<uint8_t>(word << 4);
  } else {
    WritePackedWord(dstLayout_, line + ptrdiff_t{x} * dstLayout_.bytes, word);
  }
}

void TRGBtoRGBConverter::ConvertLines(const TQelPictureBase& src, const TQelPictureBase& dst, int32_t StartLine,
                                      int32_t StripeSize) const {
  for (int32_t n = 0; n < StripeSize; ++n) {
    const uint8_t* s = LumaLine(src, 0, StartLine + n);
    uint8_t* d = LumaLine(dst, 0, StartLine + n);
    for (int32_t x = 0; x < src.width; ++x) {
      Encode(d, x, Decode(s, x), n);
    }
  }
}

void TRGBtoRGBConverter::CopyLines(const TQelPictureBase& src, const TQelPictureBase& dst, int32_t StartLine,
                                   int32_t StripeSize) const {
  // Rounded up to whole bytes: 5 pixels of 4 bits are 20 bits, so 3 bytes are copied. Padding at
  // the end of a line is not touched.
  const size_t bytes = (static_cast<size_t>(src.width) * PixelFormatRow(src_pix).bpp + 7) / 8;
  for (int32_t line = StartLine; line < StartLine + StripeSize; ++line) {
    std::memcpy(LumaLine(dst, 0, line), LumaLine(src, 0, line), bytes);
  }
}

// The palette (B G R A entries, as FFmpeg keeps it) is converted on every call, so one
// converter serves pictures whose palettes change.
void TRGBtoRGBConverter::ConvertPaletteLines(const TQelPictureBase& src, const TQelPictureBase& dst, int32_t StartLine,
                                             int32_t StripeSize) {
  const std::lock_guard<std::mutex> lock(paletteLock_);
  // Entries are as wide as a destination pixel, so the lookup below is a plain copy of that many
  // bytes.
  const ptrdiff_t entry = dstKind_ == EKind::Rgb32 ? 4 : 3;
  const TBytePositions p = PositionsOf(dst_pix);
  for (ptrdiff_t i = 0; i < PalSize; ++i) {
    const uint8_t* e = src.data[1] + 4 * i;
    uint8_t* out = PalPtr.data() + entry * i;
    out[p.r] = e[2];
    out[p.g] = e[1];
    out[p.b] = e[0];
    if (p.a >= 0) {
      out[p.a] = e[3];
    }
  }
  const int32_t bits = PixelFormatRow(src_pix).cbits;
  for (int32_t line = StartLine; line < StartLine + StripeSize; ++line) {
    const uint8_t* s = LumaLine(src, 0, line);
    uint8_t* d = LumaLine(dst, 0, line);
    for (int32_t x = 0; x < src.width; ++x) {
      // PalSize is a power of two, so the mask keeps the index inside the table. Copying exactly
      // entry bytes keeps the last 24-bit pixel from writing past its line.
      std::memcpy(d + entry * x, PalPtr.data() + entry * (PaletteIndex(s, x, bits) & (PalSize - 1)), entry);
    }
  }
}
