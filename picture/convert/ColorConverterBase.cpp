#include "picture/convert/ColorConverterBase.h"

#include <algorithm>

TColorConverterBase::TColorConverterBase(EPixelFormat src_pix_fmt, EPixelFormat dst_pix_fmt)
    : src_pix(src_pix_fmt),
      dst_pix(dst_pix_fmt),
      SrcXShift(PixelFormatRow(src_pix_fmt).x_chroma_shift),
      SrcYShift(PixelFormatRow(src_pix_fmt).y_chroma_shift),
      DstXShift(PixelFormatRow(dst_pix_fmt).x_chroma_shift),
      DstYShift(PixelFormatRow(dst_pix_fmt).y_chroma_shift),
      kernels_(&ConvertKernels()) {}

void TColorConverterBase::Bind(TColorSpaceConversionProc routine) {
  Convert = [this, routine = std::move(routine)](const TQelPictureBase& src, const TQelPictureBase& dst,
                                                 int32_t StartLine, int32_t StripeSize) {
    if (src.pixel_format != src_pix || dst.pixel_format != dst_pix || src.width != dst.width || !src.data[0] ||
        !dst.data[0] || StartLine < 0) {
      return;
    }
    const int32_t lines = std::min(src.height, dst.height) - StartLine;
    if (lines > 0 && StripeSize > 0) {
      routine(src, dst, StartLine, std::min(StripeSize, lines));
    }
  };
}
