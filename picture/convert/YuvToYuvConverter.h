/*
 * Declares a converter whose format-specific work is settled at construction: the constructor
 * binds one of three stripe routines, and for planar sources also picks the two line routines that
 * stripe routine calls. The stripe routines are const and only read the members, so the choice
 * stays fixed for the object's life.
 */
#pragma once
// The common 8-bit YUV layouts to planar 4:2:0 in limited range (PFMT_YUV420P): chroma
// averaged (rounded down) or repeated, full-range samples remapped.

#include "picture/convert/ColorConverterBase.h"

class TYUVtoYUVConverter : public TColorConverterBase {
 public:
  static const TColorConverterClass Class;
  // A yes here does not promise a bound routine; check Ready() after construction.
  static bool CanConvert(EPixelFormat src, EPixelFormat dst);

  TYUVtoYUVConverter(EPixelFormat src_pix_fmt, EPixelFormat dst_pix_fmt);

 private:
  using TYUVLineMergeProc = void (TYUVtoYUVConverter::*)(const uint8_t* S, uint8_t* D, int32_t Count, int32_t SrcStride,
                                                         int32_t DstStride) const;

  void ConvertPlanar(const TQelPictureBase& src, const TQelPictureBase& dst, int32_t StartLine,
                     int32_t StripeSize) const;
  void ConvertPacked(const TQelPictureBase& src, const TQelPictureBase& dst, int32_t StartLine,
                     int32_t StripeSize) const;
  void ConvertNv12(const TQelPictureBase& src, const TQelPictureBase& dst, int32_t StartLine, int32_t StripeSize) const;
  void CopyAlpha(const TQelPictureBase& src, const TQelPictureBase& dst, int32_t StartLine, int32_t StripeSize) const;

  // In the line routines Count is the number of samples written to D, except in RepeatBlocks and
  // AverageLinesTwice, which write 2 * Count samples to a line. The unnamed parameters are strides
  // a routine has no use for.
  void CopyLine(const uint8_t* S, uint8_t* D, int32_t Count, int32_t, int32_t) const;
  void LimitLuma(const uint8_t* S, uint8_t* D, int32_t Count, int32_t, int32_t) const;
  void LimitChroma(const uint8_t* S, uint8_t* D, int32_t Count, int32_t, int32_t) const;
  void AverageLines(const uint8_t* S, uint8_t* D, int32_t Count, int32_t SrcStride, int32_t) const;
  void AverageLinesLimited(const uint8_t* S, uint8_t* D, int32_t Count, int32_t SrcStride, int32_t) const;
  void AveragePairs(const uint8_t* S, uint8_t* D, int32_t Count, int32_t, int32_t) const;
  void AverageBlocks(const uint8_t* S, uint8_t* D, int32_t Count, int32_t SrcStride, int32_t) const;
  void RepeatBlocks(const uint8_t* S, uint8_t* D, int32_t Count, int32_t, int32_t DstStride) const;
  void AverageLinesTwice(const uint8_t* S, uint8_t* D, int32_t Count, int32_t SrcStride, int32_t) const;

  TYUVLineMergeProc YMerge = nullptr;
  // Stays null for NV12, packed and unsupported sources; ConvertPlanar calls it unchecked, so it
  // may be bound only once this is set.
  TYUVLineMergeProc UVMerge = nullptr;
  int32_t lumaOffset_ = 0;  // packed sources: the byte of Y0 in each four (U and V in the other two)
};
