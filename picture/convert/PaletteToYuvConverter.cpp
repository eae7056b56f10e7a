/*
 * Converts palette-indexed RGB pictures to 4:4:4, 4:2:0 or AYUV. The constructor fixes the index
 * width and coefficient table and binds one handler for the destination. A handler takes the lock,
 * has ConvertPalette refill FPalette from the source's palette, and then reads pixels through
 * Entry. That order matters, because Entry returns pointers into FPalette that hold good until the
 * next refill.
 */
#include "picture/convert/PaletteToYuvConverter.h"

#include "picture/convert/ConvertHelpers.h"
#include "picture/convert/RgbToYuvLut.h"

#include <algorithm>

// The factory drops its three float arguments and passes on the formats and the colour standard.
const TColorConverterClass TPaletteToYUVConverter::Class = {
    "TPaletteToYUVConverter", &TPaletteToYUVConverter::CanConvert,
    [](EPixelFormat s, EPixelFormat d, float, float, float, TYUVStandard st) -> std::unique_ptr<TColorConverterBase> {
      return std::make_unique<TPaletteToYUVConverter>(s, d, st);
    }};

// Looks at colour space and pixel type alone, so it accepts more destinations than the constructor
// has handlers for.
bool TPaletteToYUVConverter::CanConvert(EPixelFormat src, EPixelFormat dst) {
  const TPixelFormatInformation& s = PixelFormatRow(src);
  const TPixelFormatInformation& d = PixelFormatRow(dst);
  return s.color_space == CS_RGB && s.pixel_type == PT_PALETTE && (d.color_space == CS_YUV || d.color_space == CS_YUVJ);
}

TPaletteToYUVConverter::TPaletteToYUVConverter(EPixelFormat src_pix_fmt, EPixelFormat dst_pix_fmt,
                                               TYUVStandard Standard)
    : TColorConverterBase(src_pix_fmt, dst_pix_fmt), FFullScale(PixelFormatRow(dst_pix_fmt).color_space == CS_YUVJ) {
  // Just the address is kept, so the table must outlive the converter.
  FTable = &RgbToYuvCoefficients(Standard, FFullScale);
  switch (src_pix) {
    case PFMT_PAL16:
    case PFMT_PAL8:
    case PFMT_PAL4:
    case PFMT_PAL2:
      indexBits_ = PixelFormatRow(src_pix).cbits;
      // A power of two, which Entry relies on for its mask: 4 index bits give 16 colours and mask
      // 15.
      FNColors = 1 << indexBits_;
      break;
    default: return;
  }
  using namespace std::placeholders;
  if (dst_pix == PFMT_YUV444P || dst_pix == PFMT_YUVJ444P) {
    Bind(std::bind(&TPaletteToYUVConverter::ToYuv444, this, _1, _2, _3, _4));
  } else if (dst_pix == PFMT_AYUV) {
    Bind(std::bind(&TPaletteToYUVConverter::ToAyuv, this, _1, _2, _3, _4));
  } else if (dst_pix == PFMT_YUV420P || dst_pix == PFMT_YUVJ420P) {
    Bind(std::bind(&TPaletteToYUVConverter::ToYuv420, this, _1, _2, _3, _4));
  }
  if (Ready()) {
    // ConvertPalette writes four bytes per colour without checking the size, so the room must be
    // made here.
    FPalette.resize(static_cast<size_t>(FNColors) * 4);
  }
}

// Entries are B G R A, as FFmpeg keeps a palette (and as the RGB converter reads it).
void TPaletteToYUVConverter::ConvertPalette(const TQelPictureBase& src) {
  const TRgbToYuvRow& k = *FTable;
  const bool ayuv = dst_pix == PFMT_AYUV;
  for (ptrdiff_t i = 0; i < FNColors; ++i) {
    const uint8_t* e = src.data[1] + 4 * i;
    const int r = e[2], g = e[1], b = e[0];
    // Luma starts at 16 for limited range and at 0 for full scale, while chroma is centred on 128
    // in both. The coefficients come in threes, for Y, U and V, each in red, green, blue order.
    const uint8_t y = ClampByte(RgbContribution(r, g, b, k[0], k[1], k[2]) + (FFullScale ? 0 : 16));
    const uint8_t u = ClampByte(RgbContribution(r, g, b, k[3], k[4], k[5]) + 128);
    const uint8_t v = ClampByte(RgbContribution(r, g, b, k[6], k[7], k[8]) + 128);
    uint8_t* out = FPalette.data() + 4 * i;
    // Entries are stored in the destination's own byte order, so ToAyuv can copy four bytes as
    // they are.
    out[0] = ayuv ? v : y;
    out[1] = u;
    out[2] = ayuv ? y : v;
    out[3] = e[3];
  }
}

const uint8_t* TPaletteToYUVConverter::Entry(const uint8_t* line, int32_t x) const {
  // The mask keeps an index inside FPalette whatever PaletteIndex returns.
  return FPalette.data() + 4 * size_t{PaletteIndex(line, x, indexBits_) & uint32_t(FNColors - 1)};
}

void TPaletteToYUVConverter::ToYuv444(const TQelPictureBase& src, const TQelPictureBase& dst, int32_t StartLine,
                                      int32_t StripeSize) {
  // Held until the last pixel, since another call would overwrite FPalette while this one still
  // reads it.
  const std::lock_guard<std::mutex> lock(paletteLock_);
  ConvertPalette(src);
  for (int32_t line = StartLine; line < StartLine + StripeSize; ++line) {
    const uint8_t* s = LumaLine(src, 0, line);
    uint8_t* planes[4] = {LumaLine(dst, 0, line), LumaLine(dst, 1, line), LumaLine(dst, 2, line),
                          dst.data[3] ? LumaLine(dst, 3, line) : nullptr};
    for (int32_t x = 0; x < src.width; ++x) {
      const uint8_t* e = Entry(s, x);
      // Plane p takes byte p of the entry. The alpha plane is optional, and its null pointer skips
      // the write.
      for (int p = 0; p < 4; ++p) {
        if (planes[p]) {
          planes[p][x] = e[p];
        }
      }
    }
  }
}

void TPaletteToYUVConverter::ToAyuv(const TQelPictureBase& src, const TQelPictureBase& dst, int32_t StartLine,
                                    int32_t StripeSize) {
  const std::lock_guard<std::mutex> lock(paletteLock_);
  ConvertPalette(src);
  for (int32_t line = StartLine; line < StartLine + StripeSize; ++line) {
    const uint8_t* s = LumaLine(src, 0, line);
    uint8_t* d = LumaLine(dst, 0, line);
    for (int32_t x = 0; x < src.width; ++x) {
      std::copy_n(Entry(s, x), 4, d + 4 * ptrdiff_t{x});
    }
  }
}

// 2x2 blocks; a last odd column or line makes a block of the pixels it has, and nothing
// is written outside the picture's width or the stripe.
void TPaletteToYUVConverter::ToYuv420(const TQelPictureBase& src, const TQelPictureBase& dst, int32_t StartLine,
                                      int32_t StripeSize) {
  const std::lock_guard<std::mutex> lock(paletteLock_);
  ConvertPalette(src);
  const int32_t end = StartLine + StripeSize;
  // Lines are paired from StartLine, so a stripe must start on an even line for its blocks to
  // match the picture's chroma lines.
  for (int32_t line = StartLine; line < end; line += 2) {
    const int32_t rows = std::min(2, end - line);
    uint8_t* u = ChromaLine(dst, 1, line);
    uint8_t* v = ChromaLine(dst, 2, line);
    for (int32_t x = 0; x < src.width; x += 2) {
      const int32_t cols = std::min(2, src.width - x);
      int32_t su = 0, sv = 0;
      for (int32_t dy = 0; dy < rows; ++dy) {
        const uint8_t* s = LumaLine(src, 0, line + dy);
        uint8_t* y = LumaLine(dst, 0, line + dy);
        uint8_t* a = dst.data[3] ? LumaLine(dst, 3, line + dy) : nullptr;
        for (int32_t dx = 0; dx < cols; ++dx) {
          const uint8_t* e = Entry(s, x + dx);
          y[x + dx] = e[0];
          su += e[1];
          sv += e[2];
          if (a) {
            a[x + dx] = e[3];
          }
        }
      }
      // The divisor is the number of pixels really summed: 4 inside, 2 at an odd edge, 1 in an odd
      // corner. At width 5 the last column has n = 2, and a sum of 201 gives 100, rounded down.
      const int32_t n = rows * cols;
      u[x >> 1] = static_cast<uint8_t>(su / n);
      v[x >> 1] = static_cast<uint8_t>(sv / n);
    }
  }
}
