#include "picture/convert/ColorConverterBase.h"

TColorConverterBase::TColorConverterBase(EPixelFormat src_pix_fmt, EPixelFormat dst_pix_fmt)
    : src_pix(src_pix_fmt),
      dst_pix(dst_pix_fmt),
      SrcXShift(PixelFormatRow(src_pix_fmt).x_chroma_shift),
      SrcYShift(PixelFormatRow(src_pix_fmt).y_chroma_shift),
      DstXShift(PixelFormatRow(dst_pix_fmt).x_chroma_shift),
      DstYShift(PixelFormatRow(dst_pix_fmt).y_chroma_shift),
      kernels_(&ConvertKernels()) {}
