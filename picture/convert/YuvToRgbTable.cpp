/*
 * Turns stripes of 8-bit YUV pictures into packed RGB by looking colour components up in tables
 * that the constructor builds once. BindRoutine classifies the pair of formats and binds a
 * routine; it also sets dstBits_ and layout_, which decide the form of the table entries, so it
 * has to run before the tables are built. Planar 4:2:0 to 32 bits goes two lines at a time through
 * a kernel, while the other supported pairs go pixel by pixel through Sample and Components. A
 * pair that CanConvert accepts but BindRoutine has no routine for leaves a converter that is not
 * Ready.
 */
#include "picture/convert/YuvToRgbTable.h"

#include "picture/convert/ConvertHelpers.h"
#include "picture/convert/YuvToRgbLut.h"

#include <cstring>

namespace {

// Bit positions of red, green, blue and alpha in a 32-bit pixel read as a little-endian word.
void Rgb32Positions(EPixelFormat f, uint32_t& r, uint32_t& g, uint32_t& b, uint32_t& a) {
  // The shifts follow from the byte order in memory: PFMT_BGRA32 stores B, G, R, A, so blue is the
  // lowest byte of the word (shift 0) and alpha the highest (shift 24).
  switch (f) {
    case PFMT_ARGB32: r = 8, g = 16, b = 24, a = 0; break;
    case PFMT_ABGR32: r = 24, g = 16, b = 8, a = 0; break;
    case PFMT_BGRA32: r = 16, g = 8, b = 0, a = 24; break;
    default:  // PFMT_RGBA32
      r = 0, g = 8, b = 16, a = 24;
      break;
  }
}

// 8-bit fields keep the steps of 36 (3 bits) and 85 (2 bits) that the dither amplitudes fit.
uint32_t Quantise(int y, int bits) { return bits == 3 ? y / 36 : bits == 2 ? y / 85 : y / 128; }

}  // namespace

const TColorConverterClass TYUVToRGBTable::Class = {"TYUVToRGBTable", &TYUVToRGBTable::CanConvert,
                                                    [](EPixelFormat s, EPixelFormat d, float b, float c, float sat,
                                                       TYUVStandard st) -> std::unique_ptr<TColorConverterBase> {
                                                      return std::make_unique<TYUVToRGBTable>(s, d, b, c, sat, st);
                                                    }};

// Looks only at colour spaces and pixel type, so it accepts more pairs than BindRoutine supports;
// PFMT_NV12 to a 32-bit format passes here and still gives a converter without a routine.
bool TYUVToRGBTable::CanConvert(EPixelFormat src, EPixelFormat dst) {
  const TPixelFormatInformation& s = PixelFormatRow(src);
  const TPixelFormatInformation& d = PixelFormatRow(dst);
  return (s.color_space == CS_YUV || s.color_space == CS_YUVJ) && src != PFMT_UNKNOWN && d.color_space == CS_RGB &&
         d.pixel_type != PT_PALETTE && dst != PFMT_UNKNOWN;
}

TYUVToRGBTable::TYUVToRGBTable(EPixelFormat src_pix_fmt, EPixelFormat dst_pix_fmt, float brightness, float contrast,
                               float saturation, TYUVStandard Standard)
    : TColorConverterBase(src_pix_fmt, dst_pix_fmt) {
  const TPixelFormatInformation& d = PixelFormatRow(dst_pix);
  // With no routine bound the tables would never be read, so they are not built.
  if (d.pixel_type == PT_HW || !BindRoutine()) {
    return;
  }
  TYuvToRgbSettings settings{PixelFormatRow(src_pix).color_space == CS_YUVJ, Standard, brightness, contrast,
                             saturation};
  TComponentEntry entry;
  // The form of an entry depends on how ConvertPixels stores the pixel: whole words for 32 bits,
  // separate bytes for 24, packed fields for 16 and 8.
  if (dstBits_ == 32) {
    uint32_t a = 0;
    Rgb32Positions(dst_pix, lut_.rShift, lut_.gShift, lut_.bShift, a);
    Alpha_lsb = a == 0;
    lut_.alpha = 0xFFu << a;
    const uint32_t shifts[3] = {lut_.rShift, lut_.gShift, lut_.bShift};
    // Red alone carries the alpha bits, so OR-ing the three components gives an opaque pixel. For
    // PFMT_BGRA32 a red of 200 becomes 0xFFC80000.
    entry = [this, shifts](int c, int y) { return (uint32_t(y) << shifts[c]) | (c == 0 ? lut_.alpha : 0); };
  } else if (dstBits_ == 24) {
    // The three bytes are written one by one, so the intensity stays unshifted and the channel
    // order is settled at the store.
    entry = [](int, int y) { return uint32_t(y); };
  } else {
    const TRgbField fields[3] = {layout_.red, layout_.green, layout_.blue};
    const bool bytes = dstBits_ == 8;
    entry = [fields, bytes](int c, int y) {
      const TRgbField& f = fields[c];
      // In a 16-bit pixel a 5-bit field takes 200 as 200 >> 3 = 25. In an 8-bit pixel a 3-bit
      // field takes it as 200 / 36 = 5, where a shift would give 6.
      return (bytes ? Quantise(y, f.bits) : uint32_t(y) >> (8 - f.bits)) << f.shift;
    };
  }
  BuildYuvToRgbLut(settings, entry, lut_);
  // The fit assumes entries that are shifted intensities with alpha in red, which only the 32-bit
  // branch makes. Its result can be dropped because the lut keeps it in fixedExact.
  if (dstBits_ == 32 && src_pix != PFMT_AYUV) {
    FitYuvToRgbFixedPoint(settings, lut_);
  }
}

// Bound routines hold this object's address, so the converter has to stay where it was built while
// they are in use.
bool TYUVToRGBTable::BindRoutine() {
  const TPixelFormatInformation& s = PixelFormatRow(src_pix);
  const bool planar420 = FormatIn(src_pix, {PFMT_YUV420P, PFMT_YUVJ420P});
  const bool planar = planar420 || FormatIn(src_pix, {PFMT_YUV422P, PFMT_YUVJ422P, PFMT_YUV440P, PFMT_YUVJ440P,
                                                      PFMT_YUV444P, PFMT_YUVJ444P, PFMT_YUV410P, PFMT_YUV411P});
  dstBits_ = PixelFormatRow(dst_pix).bpp;
  const bool rgb32 = FormatIn(dst_pix, {PFMT_ARGB32, PFMT_RGBA32, PFMT_ABGR32, PFMT_BGRA32});
  const bool rgb24 = FormatIn(dst_pix, {PFMT_RGB24, PFMT_BGR24});
  const bool packedRgb = RgbLayoutOf(dst_pix, layout_) && !layout_.twoPerByte;
  if (packedRgb) {
    // The storage size replaces bpp, so a format with 15 used bits in two bytes would still take
    // the 16-bit path.
    dstBits_ = layout_.bytes * 8;
  }
  bool has32 = false, has24 = false;
  if (planar || src_pix == PFMT_YUVJ411P) {
    source_ = ESource::Planar;
    blockWidth_ = 1 << s.x_chroma_shift;
    blockHeight_ = 1 << s.y_chroma_shift;
    has32 = true;
    has24 = src_pix != PFMT_YUVJ411P;
  } else if (FormatIn(src_pix, {PFMT_NV12, PFMT_NV21})) {
    source_ = ESource::TwoPlane;
    blockWidth_ = blockHeight_ = 2;
    has24 = true;
  } else if (FormatIn(src_pix, {PFMT_YUYV422, PFMT_UYVY422})) {
    source_ = ESource::Packed422;
    blockWidth_ = 2;
    const bool yuyv = src_pix == PFMT_YUYV422;
    // The first four slots are luma positions and the last two U and V, whatever the layout: YUYV
    // gives 0, 2 and 1, 3, UYVY gives 1, 3 and 0, 2.
    const uint8_t offsets[6] = {uint8_t(yuyv ? 0 : 1), uint8_t(yuyv ? 2 : 3), 0, 0,
                                uint8_t(yuyv ? 1 : 0), uint8_t(yuyv ? 3 : 2)};
    std::memcpy(packedOffsets_, offsets, 6);
    has32 = has24 = true;
  } else if (src_pix == PFMT_UYYVYY411) {
    source_ = ESource::Packed411;
    blockWidth_ = 4;
    const uint8_t offsets[6] = {1, 2, 4, 5, 0, 3};
    std::memcpy(packedOffsets_, offsets, 6);
    has32 = has24 = true;
  } else if (src_pix == PFMT_AYUV) {
    source_ = ESource::Ayuv;
    has32 = true;
  }
  using namespace std::placeholders;
  // The kernel case must be tested first, since the next condition is true for the same pairs. 16-
  // and 8-bit output is offered from planar 4:2:0 only.
  if (rgb32 && has32 && planar420) {
    Bind(std::bind(&TYUVToRGBTable::ConvertYuv420ToRgb32, this, _1, _2, _3, _4));
  } else if ((rgb32 && has32) || (rgb24 && has24) || (packedRgb && planar420)) {
    dither_ = packedRgb && dstBits_ == 8;
    Bind(std::bind(&TYUVToRGBTable::ConvertPixels, this, _1, _2, _3, _4));
  }
  return Ready();
}

// Fetches one pixel's Y, U, V and alpha from any of the layouts. Sources other than AYUV report
// alpha 255 here; a planar alpha plane is handled later by CopyAlpha.
TYUVToRGBTable::TSample TYUVToRGBTable::Sample(const TQelPictureBase& src, int32_t line, ptrdiff_t x) const {
  const uint8_t* p = LumaLine(src, 0, line);
  switch (source_) {
    case ESource::Planar:
      return {p[x], ChromaLine(src, 1, line)[x >> SrcXShift], ChromaLine(src, 2, line)[x >> SrcXShift], 255};
    case ESource::TwoPlane: {
      // Chroma comes in two-byte pairs, one for two columns: x = 5 reads bytes 4 and 5.
      const uint8_t* c = ChromaLine(src, 1, line) + 2 * (x >> 1);
      return src_pix == PFMT_NV12 ? TSample{p[x], c[0], c[1], 255} : TSample{p[x], c[1], c[0], 255};
    }
    case ESource::Packed422:
      p += 4 * (x >> 1);
      return {p[packedOffsets_[x & 1]], p[packedOffsets_[4]], p[packedOffsets_[5]], 255};
    case ESource::Packed411:
      // Six bytes hold four pixels: x = 6 lies in the group at byte 6 and is its third pixel, so
      // its luma is at 6 + 4 = 10.
      p += 6 * (x >> 2);
      return {p[packedOffsets_[x & 3]], p[packedOffsets_[4]], p[packedOffsets_[5]], 255};
    case ESource::Ayuv: p += 4 * x; return {p[2], p[1], p[0], p[3]};
  }
  return {};
}

uint32_t TYUVToRGBTable::Pixel(const TSample& s, int32_t dR, int32_t dG, int32_t dB) const {
  uint32_t r, g, b;
  Components(s, dR, dG, dB, r, g, b);
  return r | g | b;
}

// Chroma and dither shift the index, not the looked-up value, so clipping and quantising are
// already in the entry found. Subtracting kmin moves the lowest index the tables cover to 0. Green
// is the one component that depends on both U and V.
void TYUVToRGBTable::Components(const TSample& s, int32_t dR, int32_t dG, int32_t dB, uint32_t& r, uint32_t& g,
                                uint32_t& b) const {
  const int32_t base = s.y - lut_.kmin;
  r = lut_.red[base + lut_.offR[s.v] + dR];
  g = lut_.green[base + lut_.offGU[s.u] + lut_.offGV[s.v] + dG];
  b = lut_.blue[base + lut_.offB[s.u] + dB];
}

// Ordered dither for 8-bit output: per column pair a matrix row and a column offset that
// steps by 10, the lower line of a pair half a row further on.
int32_t TYUVToRGBTable::DitherCell(int32_t line, int32_t x) {
  // For x = 3 on an even line, pair is 1 and d is 10, so offset is 11 and the cell 8 + 11 = 19; on
  // an odd line d turns into 2 and the cell is 11. The pattern repeats every 16 columns and 2
  // lines.
  const int32_t pair = x >> 1;
  const int32_t d = (10 * pair) & 15;
  const int32_t offset = ((line & 1) ? (d + 8) & 15 : d) + (x & 1);
  return ((pair & 7) * 8 + offset) & 63;
}

void TYUVToRGBTable::ConvertPixels(const TQelPictureBase& src, const TQelPictureBase& dst, int32_t StartLine,
                                   int32_t StripeSize) const {
  // Only whole chroma blocks are converted: with blocks two pixels wide, a width of 255 gives 254
  // columns.
  const int32_t lines = StripeSize / blockHeight_ * blockHeight_;
  const int32_t width = src.width / blockWidth_ * blockWidth_;
  const uint32_t alphaShift = Alpha_lsb ? 0 : 24;
  for (int32_t line = StartLine; line < StartLine + lines; ++line) {
    uint8_t* d = LumaLine(dst, 0, line);
    for (ptrdiff_t x = 0; x < width; ++x) {
      const TSample s = Sample(src, line, x);
      if (dstBits_ == 32) {
        uint32_t word = Pixel(s, 0, 0, 0);
        if (source_ == ESource::Ayuv) {
          // The table's opaque alpha has to be cleared first, or OR-ing in the source's alpha
          // would always leave 255.
          word = (word & ~(0xFFu << alphaShift)) | uint32_t{s.a} << alphaShift;
        }
        std::memcpy(d + 4 * x, &word, 4);
      } else if (dstBits_ == 24) {
        uint32_t r, g, b;
        Components(s, 0, 0, 0, r, g, b);
        const bool rgb = dst_pix == PFMT_RGB24;
        d[3 * x] = static_cast<uint8_t>(rgb ? r : b);
        d[3 * x + 1] = static_cast<uint8_t>(g);
        d[3 * x + 2] = static_cast<uint8_t>(rgb ? b : r);
      } else if (dstBits_ == 16) {
        WritePackedWord(layout_, d + 2 * x, Pixel(s, 0, 0, 0));
      } else {
        const int32_t cell = DitherCell(line, x);
        // The amplitude follows the field's quantising step, 36 for 3 bits and 85 for 2; other
        // widths get no dither.
        const auto amplitude = [cell](const TRgbField& f) {
          return f.bits == 3 ? DitherMatrix32[cell] : f.bits == 2 ? DitherMatrix73[cell] : 0;
        };
        d[x] =
            static_cast<uint8_t>(Pixel(s, amplitude(layout_.red), amplitude(layout_.green), amplitude(layout_.blue)));
      }
    }
  }
  if (dstBits_ == 32) {
    // This comes after the pixel loop because each word stored there already carries an alpha byte
    // of 255.
    CopyAlpha(src, dst, StartLine, StripeSize);
  }
}

void TYUVToRGBTable::ConvertYuv420ToRgb32(const TQelPictureBase& src, const TQelPictureBase& dst, int32_t StartLine,
                                          int32_t StripeSize) const {
  const TConvertKernels& kernels = Kernels();
  // Two luma lines share one chroma line, so lines go in pairs and a single last line is not
  // converted. The kernel is given the width in pixel pairs.
  for (int32_t line = StartLine; line + 1 < StartLine + StripeSize; line += 2) {
    kernels.Yuv420ToRgb32(lut_, LumaLine(src, 0, line), LumaLine(src, 0, line + 1), ChromaLine(src, 1, line),
                          ChromaLine(src, 2, line), LumaLine(dst, 0, line), LumaLine(dst, 0, line + 1), src.width / 2);
  }
  CopyAlpha(src, dst, StartLine, StripeSize);
}

// A planar source's alpha plane into the alpha byte of every pixel.
void TYUVToRGBTable::CopyAlpha(const TQelPictureBase& src, const TQelPictureBase& dst, int32_t StartLine,
                               int32_t StripeSize) const {
  // AYUV is left out because its alpha was merged pixel by pixel; without a plane the pixels stay
  // opaque.
  if (source_ != ESource::Planar || !src.data[3]) {
    return;
  }
  const int32_t byte = Alpha_lsb ? 0 : 3;
  for (int32_t line = StartLine; line < StartLine + StripeSize; ++line) {
    const uint8_t* a = LumaLine(src, 3, line);
    uint8_t* d = LumaLine(dst, 0, line) + byte;
    for (ptrdiff_t x = 0; x < dst.width; ++x) {
      d[4 * x] = a[x];
    }
  }
}
