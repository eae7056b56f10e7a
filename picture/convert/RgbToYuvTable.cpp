/*
 * Turns lines of packed RGB or grey into 8-bit YUV by adding up one table entry per colour
 * component. The constructor classifies the two formats, fills the tables to match the source's
 * byte order and binds one of three line converters. The general one walks chroma blocks, reading
 * pixels through Terms and storing through WriteLuma and WriteChroma. Planar 4:2:0 output from 24-
 * or 32-bit sources goes to a kernel instead, and grey has a loop of its own. The line converters
 * are const: they read the tables and layout fields that construction left behind.
 */
#include "picture/convert/RgbToYuvTable.h"

#include "picture/convert/ConvertHelpers.h"
#include "picture/convert/RgbToYuvLut.h"
#include "picture/core/LevelTables.h"

#include <algorithm>
#include <cstring>

// The three float arguments are dropped here; just the two formats and the YUV standard shape the
// tables.
const TColorConverterClass TRGBToYUVTable::Class = {
    "TRGBToYUVTable", &TRGBToYUVTable::CanConvert,
    [](EPixelFormat s, EPixelFormat d, float, float, float, TYUVStandard st) -> std::unique_ptr<TColorConverterBase> {
      return std::make_unique<TRGBToYUVTable>(s, d, st);
    }};

// Compares colour families, not exact layouts. The constructor makes the finer choice and returns
// without binding a converter when the source or destination kind stays None.
bool TRGBToYUVTable::CanConvert(EPixelFormat src, EPixelFormat dst) {
  const TPixelFormatInformation& s = PixelFormatRow(src);
  const TPixelFormatInformation& d = PixelFormatRow(dst);
  return (s.color_space == CS_RGB || s.color_space == CS_GRAY) && s.pixel_type != PT_PALETTE && src != PFMT_UNKNOWN &&
         (d.color_space == CS_YUV || d.color_space == CS_YUVJ);
}

TRGBToYUVTable::TRGBToYUVTable(EPixelFormat src_pix_fmt, EPixelFormat dst_pix_fmt, TYUVStandard Standard)
    : TColorConverterBase(src_pix_fmt, dst_pix_fmt), FullScale(PixelFormatRow(dst_pix_fmt).color_space == CS_YUVJ) {
  // The source has to be chosen first: ChooseDestination reads source_ to turn grey away from the
  // non-planar layouts and to admit the ones reserved for 32-bit input.
  ChooseSource();
  ChooseDestination();
  if (source_ == ESource::None || destination_ == EDestination::None) {
    return;
  }
  // Table j belongs to colour byte j, counted after a leading alpha byte. For BGR24 the order
  // becomes {2, 1, 0}, so table 0 holds the blue shares and Terms needs no swap per pixel.
  const bool redLast = FormatIn(src_pix, {PFMT_ABGR32, PFMT_BGRA32, PFMT_BGR24});
  const int byPosition[3] = {redLast ? 2 : 0, 1, redLast ? 0 : 2};
  const int byComponent[3] = {0, 1, 2};
  // Packed pixels are split into red, green and blue fields before the lookup, so their tables
  // stay in component order.
  BuildRgbToYuvLut(Standard, FullScale, source_ == ESource::Packed ? byComponent : byPosition, lut_);
  // A one-byte pixel has just 256 colours, so each is worked out whole and rounded once instead of
  // per component. RgbContribution knows nothing of the luma offset, hence its addition here.
  if (source_ == ESource::Packed && layout_.bytes == 1) {
    const TRgbToYuvRow& k = RgbToYuvCoefficients(Standard, FullScale);
    for (uint32_t i = 0; i < 256; ++i) {
      const int r = WidenField(i, layout_.red), g = WidenField(i, layout_.green), b = WidenField(i, layout_.blue);
      byteY_[i] = RgbContribution(r, g, b, k[0], k[1], k[2]) + lut_.lumaOffset;
      byteU_[i] = RgbContribution(r, g, b, k[3], k[4], k[5]);
      byteV_[i] = RgbContribution(r, g, b, k[6], k[7], k[8]);
    }
  }
  using namespace std::placeholders;
  if (source_ == ESource::Gray8 || source_ == ESource::Gray16) {
    Bind(std::bind(&TRGBToYUVTable::ConvertGray, this, _1, _2, _3, _4));
  } else if ((source_ == ESource::Rgb32 || source_ == ESource::Rgb24) &&
             FormatIn(dst_pix, {PFMT_YUV420P, PFMT_YUVJ420P})) {
    Bind(std::bind(&TRGBToYUVTable::ConvertRgbToYuv420, this, _1, _2, _3, _4));
  } else {
    Bind(std::bind(&TRGBToYUVTable::ConvertBlocks, this, _1, _2, _3, _4));
  }
}

void TRGBToYUVTable::ChooseSource() {
  if (FormatIn(src_pix, {PFMT_ARGB32, PFMT_RGBA32, PFMT_ABGR32, PFMT_BGRA32})) {
    source_ = ESource::Rgb32;
    bytesPerPixel_ = 4;
    AlphaIsFirstByte = FormatIn(src_pix, {PFMT_ARGB32, PFMT_ABGR32});
    // Offset of the first colour byte; for 24-bit sources it keeps its default of 0.
    firstByte_ = AlphaIsFirstByte ? 1 : 0;
    alphaByte_ = AlphaIsFirstByte ? 0 : 3;
  } else if (FormatIn(src_pix, {PFMT_RGB24, PFMT_BGR24})) {
    source_ = ESource::Rgb24;
    bytesPerPixel_ = 3;
  } else if (RgbLayoutOf(src_pix, layout_) && !layout_.twoPerByte) {
    source_ = ESource::Packed;
    bytesPerPixel_ = layout_.bytes;
  } else if (src_pix == PFMT_GRAY8) {
    source_ = ESource::Gray8;
  } else if (FormatIn(src_pix, {PFMT_GRAY16BE, PFMT_GRAY16LE})) {
    source_ = ESource::Gray16;
    // For 16-bit grey the flag means that the low byte comes first, which tells ConvertGray to
    // read the second byte of each sample.
    AlphaIsFirstByte = src_pix == PFMT_GRAY16LE;
  }
}

void TRGBToYUVTable::ChooseDestination() {
  const bool gray = source_ == ESource::Gray8 || source_ == ESource::Gray16;
  const bool rgb32 = source_ == ESource::Rgb32;
  if (FormatIn(dst_pix, {PFMT_YUV420P, PFMT_YUVJ420P, PFMT_YUV422P, PFMT_YUVJ422P, PFMT_YUV440P, PFMT_YUVJ440P,
                         PFMT_YUV444P, PFMT_YUVJ444P, PFMT_YUV410P, PFMT_YUV411P}) ||
      (dst_pix == PFMT_YUVJ411P && rgb32)) {
    destination_ = EDestination::Planar;
    // Block size follows the chroma subsampling: shifts of 1 and 1 give 2 by 2 pixels for each
    // chroma sample.
    blockWidth_ = 1 << DstXShift;
    blockHeight_ = 1 << DstYShift;
  } else if (gray) {
    // Leaves destination_ at None, which makes the constructor stop: ConvertGray writes separate
    // planes and nothing else.
    return;
  } else if (FormatIn(dst_pix, {PFMT_NV12, PFMT_NV21})) {
    destination_ = EDestination::TwoPlane;
    blockWidth_ = blockHeight_ = 2;
  } else if (FormatIn(dst_pix, {PFMT_YUYV422, PFMT_UYVY422})) {
    destination_ = EDestination::Packed422;
    blockWidth_ = 2;
  } else if (dst_pix == PFMT_UYYVYY411) {
    destination_ = EDestination::Packed411;
    blockWidth_ = 4;
  } else if (dst_pix == PFMT_AYUV && rgb32) {
    destination_ = EDestination::Ayuv;
  }
  // Log2 of the pixels in a block, so that averaging is a shift: 4 by 4 gives 2 + 2 = 4, for 16
  // pixels.
  blockShift_ = (blockWidth_ == 4 ? 2 : blockWidth_ == 2 ? 1 : 0) + (blockHeight_ == 4 ? 2 : blockHeight_ == 2 ? 1 : 0);
}

// The sums are neither clamped nor centred. Luma already carries its offset through table 0, but
// chroma is signed around zero, so callers must add 128 and clamp.
TRGBToYUVTable::TTerms TRGBToYUVTable::Terms(const uint8_t* line, ptrdiff_t x) const {
  const uint8_t* p = line + x * bytesPerPixel_;
  if (source_ == ESource::Packed) {
    if (layout_.bytes == 1) {
      return {byteY_[p[0]], byteU_[p[0]], byteV_[p[0]]};
    }
    const uint32_t word = ReadPackedWord(layout_, p);
    const uint8_t c[3] = {WidenField(word, layout_.red), WidenField(word, layout_.green),
                          WidenField(word, layout_.blue)};
    return {lut_.Y[0][c[0]] + lut_.Y[1][c[1]] + lut_.Y[2][c[2]], lut_.U[0][c[0]] + lut_.U[1][c[1]] + lut_.U[2][c[2]],
            lut_.V[0][c[0]] + lut_.V[1][c[1]] + lut_.V[2][c[2]]};
  }
  p += firstByte_;
  return {lut_.Y[0][p[0]] + lut_.Y[1][p[1]] + lut_.Y[2][p[2]], lut_.U[0][p[0]] + lut_.U[1][p[1]] + lut_.U[2][p[2]],
          lut_.V[0][p[0]] + lut_.V[1][p[1]] + lut_.V[2][p[2]]};
}

void TRGBToYUVTable::WriteLuma(const TQelPictureBase& dst, int32_t line, int32_t x, uint8_t y, uint8_t alpha) const {
  uint8_t* d = LumaLine(dst, 0, line);
  // Six bytes hold four pixels as U Y Y V Y Y. Pixel 6 is third in group 1, so its luma goes to
  // byte 6 + 4 = 10.
  static constexpr uint8_t kLuma411[4] = {1, 2, 4, 5};
  switch (destination_) {
    // Two pixels share four bytes: for x = 5 the luma goes to byte 8 + 2 = 10 in YUYV and to byte
    // 11 in UYVY.
    case EDestination::Packed422: d[4 * (x >> 1) + 2 * (x & 1) + (dst_pix == PFMT_YUYV422 ? 0 : 1)] = y; break;
    case EDestination::Packed411: d[6 * (x >> 2) + kLuma411[x & 3]] = y; break;
    case EDestination::Ayuv:
      d[4 * x + 2] = y;
      d[4 * x + 3] = alpha;
      break;
    default: d[x] = y; break;
  }
}

// Here line still counts luma lines, while block counts chroma samples across the line. A block is
// called once, after all its pixels are summed.
void TRGBToYUVTable::WriteChroma(const TQelPictureBase& dst, int32_t line, ptrdiff_t block, uint8_t u,
                                 uint8_t v) const {
  switch (destination_) {
    case EDestination::Planar:
      ChromaLine(dst, 1, line)[block] = u;
      ChromaLine(dst, 2, line)[block] = v;
      break;
    case EDestination::TwoPlane: {
      uint8_t* c = ChromaLine(dst, 1, line) + 2 * block;
      c[0] = dst_pix == PFMT_NV12 ? u : v;
      c[1] = dst_pix == PFMT_NV12 ? v : u;
      break;
    }
    case EDestination::Packed422: {
      uint8_t* c = LumaLine(dst, 0, line) + 4 * block;
      c[dst_pix == PFMT_YUYV422 ? 1 : 0] = u;
      c[dst_pix == PFMT_YUYV422 ? 3 : 2] = v;
      break;
    }
    case EDestination::Packed411: {
      uint8_t* c = LumaLine(dst, 0, line) + 6 * block;
      c[0] = u;
      c[3] = v;
      break;
    }
    // Blocks are one pixel wide here, so block equals x; WriteLuma fills the other two bytes of
    // the pixel.
    case EDestination::Ayuv: {
      uint8_t* c = LumaLine(dst, 0, line) + 4 * block;
      c[0] = v;
      c[1] = u;
      break;
    }
    case EDestination::None: break;
  }
}

void TRGBToYUVTable::ConvertBlocks(const TQelPictureBase& src, const TQelPictureBase& dst, int32_t StartLine,
                                   int32_t StripeSize) const {
  // Rounds the stripe down to whole blocks: 5 lines with a block height of 2 convert 4. The width
  // is cut to whole blocks in the same way.
  const int32_t end = StartLine + StripeSize / blockHeight_ * blockHeight_;
  const int32_t blocks = src.width / blockWidth_;
  // The chroma centre of 128, scaled up to survive the shift. No half is added, so averages round
  // down: a 2 by 2 block summing to -5 gives (-5 + 512) >> 2 = 126, that is 128 - 2.
  const int32_t round = 128 << blockShift_;
  for (int32_t line = StartLine; line < end; line += blockHeight_) {
    for (int32_t block = 0; block < blocks; ++block) {
      int32_t su = 0, sv = 0;
      for (int32_t dy = 0; dy < blockHeight_; ++dy) {
        const uint8_t* s = LumaLine(src, 0, line + dy);
        for (int32_t x = block * blockWidth_; x < (block + 1) * blockWidth_; ++x) {
          const TTerms t = Terms(s, x);
          su += t.u;
          sv += t.v;
          // Alpha is indexed from the start of the pixel, not from its first colour byte. Sources
          // without 32-bit pixels count as opaque.
          const uint8_t alpha = source_ == ESource::Rgb32 ? s[4 * x + alphaByte_] : 255;
          WriteLuma(dst, line + dy, x, ClampByte(t.y), alpha);
        }
      }
      WriteChroma(dst, line, block, ClampByte((su + round) >> blockShift_), ClampByte((sv + round) >> blockShift_));
    }
  }
  CopyAlpha(src, dst, StartLine, StripeSize);
}

void TRGBToYUVTable::ConvertRgbToYuv420(const TQelPictureBase& src, const TQelPictureBase& dst, int32_t StartLine,
                                        int32_t StripeSize) const {
  // The kernel counts in pairs, so a 16-line stripe is 8 line pairs, each yielding one line of U
  // and one of V. Strides stay those of single lines.
  const TRgbToYuvLines lines{.src = LumaLine(src, 0, StartLine),
                             .srcStride = src.linesize[0],
                             .y = LumaLine(dst, 0, StartLine),
                             .u = ChromaLine(dst, 1, StartLine),
                             .v = ChromaLine(dst, 2, StartLine),
                             .yStride = dst.linesize[0],
                             .uStride = dst.linesize[1],
                             .vStride = dst.linesize[2],
                             .pairs = src.width / 2,
                             .linePairs = StripeSize / 2};
  Kernels().RgbToYuv420(lut_, lines, bytesPerPixel_, firstByte_);
  CopyAlpha(src, dst, StartLine, StripeSize);
}

// Grey is luma with neutral chroma: the chroma samples of the stripe's lines get 128.
void TRGBToYUVTable::ConvertGray(const TQelPictureBase& src, const TQelPictureBase& dst, int32_t StartLine,
                                 int32_t StripeSize) const {
  const TLevelTable& levels = FullToLimitedLuma();
  const int32_t step = source_ == ESource::Gray16 ? 2 : 1;
  // Keeps the high byte of a 16-bit sample: 0xABCD in little-endian order is stored as CD AB, so
  // reading starts one byte in.
  const int32_t high = source_ == ESource::Gray16 && AlphaIsFirstByte ? 1 : 0;
  for (int32_t line = StartLine; line < StartLine + StripeSize; ++line) {
    const uint8_t* s = LumaLine(src, 0, line) + high;
    uint8_t* d = LumaLine(dst, 0, line);
    for (ptrdiff_t x = 0; x < src.width; ++x) {
      // Full-range output takes the grey byte as it is; otherwise the level table squeezes it into
      // the limited luma range.
      d[x] = FullScale ? s[step * x] : levels[s[step * x]];
    }
  }
  // Rounded up so that a partly covered chroma sample is filled as well: width 7 with a shift of 1
  // gives 4 samples.
  const int32_t chromaWidth = (src.width + (1 << DstXShift) - 1) >> DstXShift;
  const int32_t first = StartLine >> DstYShift, last = (StartLine + StripeSize - 1) >> DstYShift;
  for (int plane = 1; plane <= 2; ++plane) {
    for (int32_t line = first; line <= last; ++line) {
      std::memset(dst.data[plane] + static_cast<intptr_t>(line) * dst.linesize[plane], 128,
                  static_cast<size_t>(chromaWidth));
    }
  }
}

// A 32-bit source's alpha bytes into a planar destination's alpha plane.
void TRGBToYUVTable::CopyAlpha(const TQelPictureBase& src, const TQelPictureBase& dst, int32_t StartLine,
                               int32_t StripeSize) const {
  // Callers invoke this unconditionally, so the cases without an alpha plane end here. AYUV has
  // its alpha from WriteLuma already.
  if (source_ != ESource::Rgb32 || destination_ != EDestination::Planar || !dst.data[3]) {
    return;
  }
  for (int32_t line = StartLine; line < StartLine + StripeSize; ++line) {
    const uint8_t* s = LumaLine(src, 0, line) + alphaByte_;
    uint8_t* d = LumaLine(dst, 3, line);
    for (ptrdiff_t x = 0; x < src.width; ++x) {
      d[x] = s[4 * x];
    }
  }
}
