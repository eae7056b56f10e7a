/*
 * Converts stripes of 8-bit YUV pictures to planar 4:2:0. The constructor chooses the whole path
 * from the source format: planar sources get one line routine for luma and one for chroma, which
 * ConvertPlanar calls through member pointers, while NV12 and the packed 4:2:2 layouts get
 * routines of their own. Each of the three paths ends in CopyAlpha. Source formats the constructor
 * has no case for are left without a bound routine, even though CanConvert accepts them.
 */
#include "picture/convert/YuvToYuvConverter.h"

#include "picture/convert/ConvertKernels.h"
#include "picture/convert/ConvertHelpers.h"
#include "picture/core/LevelTables.h"
#include "picture/simd/LinePrimitives.h"

#include <algorithm>
#include <cstring>

const TColorConverterClass TYUVtoYUVConverter::Class = {
    "TYUVtoYUVConverter", &TYUVtoYUVConverter::CanConvert,
    [](EPixelFormat s, EPixelFormat d, float, float, float, TYUVStandard) -> std::unique_ptr<TColorConverterBase> {
      return std::make_unique<TYUVtoYUVConverter>(s, d);
    }};

// The destination is limited-range 4:2:0 alone, so a full-range source always needs its samples
// remapped as well.
bool TYUVtoYUVConverter::CanConvert(EPixelFormat src, EPixelFormat dst) {
  const EColorSpace cs = PixelFormatRow(src).color_space;
  return (cs == CS_YUV || cs == CS_YUVJ) && src != PFMT_UNKNOWN && dst == PFMT_YUV420P;
}

TYUVtoYUVConverter::TYUVtoYUVConverter(EPixelFormat src_pix_fmt, EPixelFormat dst_pix_fmt)
    : TColorConverterBase(src_pix_fmt, dst_pix_fmt) {
  using namespace std::placeholders;
  // Plain copying is the luma default; only the full-range cases below replace it.
  YMerge = &TYUVtoYUVConverter::CopyLine;
  switch (src_pix) {
    case PFMT_YUV420P: UVMerge = &TYUVtoYUVConverter::CopyLine; break;
    case PFMT_YUV422P: UVMerge = &TYUVtoYUVConverter::AverageLines; break;
    case PFMT_YUV440P: UVMerge = &TYUVtoYUVConverter::AveragePairs; break;
    case PFMT_YUV444P: UVMerge = &TYUVtoYUVConverter::AverageBlocks; break;
    case PFMT_YUV410P: UVMerge = &TYUVtoYUVConverter::RepeatBlocks; break;
    case PFMT_YUV411P: UVMerge = &TYUVtoYUVConverter::AverageLinesTwice; break;
    case PFMT_YUVJ420P:
      YMerge = &TYUVtoYUVConverter::LimitLuma;
      UVMerge = &TYUVtoYUVConverter::LimitChroma;
      break;
    case PFMT_YUVJ422P:
      YMerge = &TYUVtoYUVConverter::LimitLuma;
      UVMerge = &TYUVtoYUVConverter::AverageLinesLimited;
      break;
    // This case and the packed one return early, because the Bind after the switch would replace
    // their routine with ConvertPlanar while UVMerge is still null.
    case PFMT_NV12: Bind(std::bind(&TYUVtoYUVConverter::ConvertNv12, this, _1, _2, _3, _4)); return;
    case PFMT_YUYV422:
    case PFMT_UYVY422:
      // Luma is every second byte, starting at 0 in YUYV and at 1 in UYVY; chroma takes the bytes
      // between.
      lumaOffset_ = src_pix == PFMT_YUYV422 ? 0 : 1;
      Bind(std::bind(&TYUVtoYUVConverter::ConvertPacked, this, _1, _2, _3, _4));
      return;
    default: return;
  }
  Bind(std::bind(&TYUVtoYUVConverter::ConvertPlanar, this, _1, _2, _3, _4));
}

void TYUVtoYUVConverter::ConvertPlanar(const TQelPictureBase& src, const TQelPictureBase& dst, int32_t StartLine,
                                       int32_t StripeSize) const {
  for (int32_t line = StartLine; line < StartLine + StripeSize; ++line) {
    (this->*YMerge)(LumaLine(src, 0, line), LumaLine(dst, 0, line), dst.width, src.linesize[0], dst.linesize[0]);
  }
  // A step covers the coarser of the two chroma grids. From 4:4:4 both shifts are 1, so a step
  // makes one destination line from two source lines; from 4:1:0 both are 2, so it makes two
  // destination lines from one.
  const int32_t ys = std::max(SrcYShift, DstYShift), xs = std::max(SrcXShift, DstXShift);
  for (int plane = 1; plane <= 2; ++plane) {
    const uint8_t* s = ChromaLine(src, plane, StartLine);
    uint8_t* d = ChromaLine(dst, plane, StartLine);
    // A stripe should be a multiple of 1 << ys lines: from 4:1:0, 16 lines give 4 steps, while 6
    // lines give only 1.
    for (int32_t step = 0; step < StripeSize >> ys; ++step) {
      (this->*UVMerge)(s, d, dst.width >> xs, src.linesize[plane], dst.linesize[plane]);
      // Each pointer moves by the lines its own plane has in a step. For 4:2:2 that is two source
      // lines and one destination line, matching the two lines AverageLines reads.
      s += static_cast<intptr_t>(src.linesize[plane]) << (ys - SrcYShift);
      d += static_cast<intptr_t>(dst.linesize[plane]) << (ys - DstYShift);
    }
  }
  CopyAlpha(src, dst, StartLine, StripeSize);
}

void TYUVtoYUVConverter::ConvertPacked(const TQelPictureBase& src, const TQelPictureBase& dst, int32_t StartLine,
                                       int32_t StripeSize) const {
  const TConvertKernels& kernels = Kernels();
  const int32_t pairs = dst.width / 2;
  // Both lines go to the kernel together because their chroma ends up in one 4:2:0 line; an
  // unpaired last line is not converted.
  for (int32_t line = StartLine; line + 1 < StartLine + StripeSize; line += 2) {
    const uint8_t* s0 = LumaLine(src, 0, line);
    const uint8_t* s1 = LumaLine(src, 0, line + 1);
    kernels.Packed422ToYuv420(s0, s1, lumaOffset_, LumaLine(dst, 0, line), LumaLine(dst, 0, line + 1),
                              ChromaLine(dst, 1, line), ChromaLine(dst, 2, line), pairs);
  }
  CopyAlpha(src, dst, StartLine, StripeSize);
}

void TYUVtoYUVConverter::ConvertNv12(const TQelPictureBase& src, const TQelPictureBase& dst, int32_t StartLine,
                                     int32_t StripeSize) const {
  for (int32_t line = StartLine; line < StartLine + StripeSize; ++line) {
    std::memcpy(LumaLine(dst, 0, line), LumaLine(src, 0, line), static_cast<size_t>(dst.width));
  }
  // NV12 chroma already has 4:2:0 resolution, so its U and V bytes only need separating, with no
  // averaging: half the width in pairs, half the stripe in lines.
  SplitInterleavedLines(ChromaLine(src, 1, StartLine), src.linesize[1], ChromaLine(dst, 1, StartLine), dst.linesize[1],
                        ChromaLine(dst, 2, StartLine), dst.linesize[2], static_cast<uint32_t>(dst.width / 2),
                        static_cast<uint32_t>(StripeSize / 2));
  CopyAlpha(src, dst, StartLine, StripeSize);
}

// The destination's alpha plane gets the source's, or 255 where the source has none.
void TYUVtoYUVConverter::CopyAlpha(const TQelPictureBase& src, const TQelPictureBase& dst, int32_t StartLine,
                                   int32_t StripeSize) const {
  // A destination without an alpha plane is normal, and there is then nothing to write.
  if (!dst.data[3]) {
    return;
  }
  for (int32_t line = StartLine; line < StartLine + StripeSize; ++line) {
    uint8_t* d = LumaLine(dst, 3, line);
    if (src.data[3]) {
      // Copying line by line lets the two planes have different line sizes and leaves any padding
      // after dst.width alone.
      std::memcpy(d, LumaLine(src, 3, line), static_cast<size_t>(dst.width));
    } else {
      std::memset(d, 255, static_cast<size_t>(dst.width));
    }
  }
}

void TYUVtoYUVConverter::CopyLine(const uint8_t* S, uint8_t* D, int32_t Count, int32_t, int32_t) const {
  std::memcpy(D, S, static_cast<size_t>(Count));
}

// Luma and chroma need separate tables, since limited range is 16 to 235 for luma but 16 to 240
// for chroma.
void TYUVtoYUVConverter::LimitLuma(const uint8_t* S, uint8_t* D, int32_t Count, int32_t, int32_t) const {
  const TLevelTable& levels = FullToLimitedLuma();
  std::transform(S, S + Count, D, [&levels](uint8_t v) { return levels[v]; });
}

void TYUVtoYUVConverter::LimitChroma(const uint8_t* S, uint8_t* D, int32_t Count, int32_t, int32_t) const {
  const TLevelTable& levels = FullToLimitedChroma();
  std::transform(S, S + Count, D, [&levels](uint8_t v) { return levels[v]; });
}

void TYUVtoYUVConverter::AverageLines(const uint8_t* S, uint8_t* D, int32_t Count, int32_t SrcStride, int32_t) const {
  Kernels().AverageLines(S, S + SrcStride, D, Count);
}

void TYUVtoYUVConverter::AverageLinesLimited(const uint8_t* S, uint8_t* D, int32_t Count, int32_t SrcStride,
                                             int32_t) const {
  Kernels().AverageLines(S, S + SrcStride, D, Count);
  // The remap runs in place on the averaged line, which is fine because each sample depends only
  // on itself. LimitChroma ignores its strides, hence the zeros.
  LimitChroma(D, D, Count, 0, 0);
}

void TYUVtoYUVConverter::AveragePairs(const uint8_t* S, uint8_t* D, int32_t Count, int32_t, int32_t) const {
  Kernels().AveragePairs(S, D, Count);
}

void TYUVtoYUVConverter::AverageBlocks(const uint8_t* S, uint8_t* D, int32_t Count, int32_t SrcStride, int32_t) const {
  Kernels().AverageBlocks(S, S + SrcStride, D, Count);
}

// 4:1:0: each sample covers a 2x2 block of 4:2:0 chroma. Count is destination width >> 2.
void TYUVtoYUVConverter::RepeatBlocks(const uint8_t* S, uint8_t* D, int32_t Count, int32_t, int32_t DstStride) const {
  // Source sample 3 fills columns 6 and 7 of this destination line and of the next, so both lines
  // must lie inside the plane.
  for (ptrdiff_t i = 0; i < Count; ++i) {
    D[2 * i] = D[2 * i + 1] = D[DstStride + 2 * i] = D[DstStride + 2 * i + 1] = S[i];
  }
}

// 4:1:1: two lines averaged, each result covering two 4:2:0 samples side by side.
void TYUVtoYUVConverter::AverageLinesTwice(const uint8_t* S, uint8_t* D, int32_t Count, int32_t SrcStride,
                                           int32_t) const {
  for (ptrdiff_t i = 0; i < Count; ++i) {
    // The sum is formed as int, so 255 + 255 does not wrap; 10 and 13 give 11, rounded down.
    D[2 * i] = D[2 * i + 1] = static_cast<uint8_t>((S[i] + S[SrcStride + i]) >> 1);
  }
}
