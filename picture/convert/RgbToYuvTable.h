#pragma once
// Packed RGB of 32, 24, 16 and 8 bits and grey to the 8-bit YUV layouts by per-byte
// contribution tables; a chroma sample is the rounded-down average of its block's pixels.

#include "picture/convert/ColorConverterBase.h"
#include "picture/convert/ConvertKernels.h"
#include "picture/convert/RgbLayout.h"

#include <cstddef>

class TRGBToYUVTable : public TColorConverterBase {
 public:
  static const TColorConverterClass Class;
  static bool CanConvert(EPixelFormat src, EPixelFormat dst);

  TRGBToYUVTable(EPixelFormat src_pix_fmt, EPixelFormat dst_pix_fmt, TYUVStandard Standard);

 private:
  enum class ESource { None, Rgb32, Rgb24, Packed, Gray8, Gray16 };
  enum class EDestination { None, Planar, TwoPlane, Packed422, Packed411, Ayuv };
  struct TTerms {
    int32_t y, u, v;
  };

  void ChooseSource();
  void ChooseDestination();
  TTerms Terms(const uint8_t* line, ptrdiff_t x) const;
  void ConvertBlocks(const TQelPictureBase& src, const TQelPictureBase& dst, int32_t StartLine,
                     int32_t StripeSize) const;
  void ConvertRgbToYuv420(const TQelPictureBase& src, const TQelPictureBase& dst, int32_t StartLine,
                          int32_t StripeSize) const;
  void ConvertGray(const TQelPictureBase& src, const TQelPictureBase& dst, int32_t StartLine, int32_t StripeSize) const;
  void CopyAlpha(const TQelPictureBase& src, const TQelPictureBase& dst, int32_t StartLine, int32_t StripeSize) const;
  void WriteLuma(const TQelPictureBase& dst, int32_t line, int32_t x, uint8_t y, uint8_t alpha) const;
  void WriteChroma(const TQelPictureBase& dst, int32_t line, ptrdiff_t block, uint8_t u, uint8_t v) const;

  bool AlphaIsFirstByte = false;
  bool FullScale = false;
  TRgbToYuvLut lut_;  // by byte position (24/32 bits) or by component (16 bits)
  TRgbLayout layout_;
  int32_t byteY_[256] = {}, byteU_[256] = {}, byteV_[256] = {};  // 8-bit sources: whole colours
  ESource source_ = ESource::None;
  EDestination destination_ = EDestination::None;
  int32_t bytesPerPixel_ = 0, firstByte_ = 0, alphaByte_ = 0;
  int32_t blockWidth_ = 1, blockHeight_ = 1, blockShift_ = 0;
};
