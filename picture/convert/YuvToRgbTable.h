#pragma once
// 8-bit YUV (planar, two-plane, packed; limited or full range) to packed RGB of 32, 24,
// 16 and 8 bits by table lookup. Each pixel takes its nearest chroma sample.

#include "picture/convert/ColorConverterBase.h"
#include "picture/convert/ConvertKernels.h"
#include "picture/convert/RgbLayout.h"

#include <cstddef>

class TYUVToRGBTable : public TColorConverterBase {
 public:
  static const TColorConverterClass Class;
  static bool CanConvert(EPixelFormat src, EPixelFormat dst);

  // contrast must be greater than 0.
  TYUVToRGBTable(EPixelFormat src_pix_fmt, EPixelFormat dst_pix_fmt, float brightness, float contrast, float saturation,
                 TYUVStandard Standard);

 private:
  enum class ESource { Planar, TwoPlane, Packed422, Packed411, Ayuv };
  struct TSample {
    uint8_t y, u, v, a;
  };

  bool BindRoutine();
  TSample Sample(const TQelPictureBase& src, int32_t line, ptrdiff_t x) const;
  uint32_t Pixel(const TSample& s, int32_t dR, int32_t dG, int32_t dB) const;
  void Components(const TSample& s, int32_t dR, int32_t dG, int32_t dB, uint32_t& r, uint32_t& g, uint32_t& b) const;
  static int32_t DitherCell(int32_t line, int32_t x);
  void ConvertYuv420ToRgb32(const TQelPictureBase& src, const TQelPictureBase& dst, int32_t StartLine,
                            int32_t StripeSize) const;
  void ConvertPixels(const TQelPictureBase& src, const TQelPictureBase& dst, int32_t StartLine,
                     int32_t StripeSize) const;
  void CopyAlpha(const TQelPictureBase& src, const TQelPictureBase& dst, int32_t StartLine, int32_t StripeSize) const;

  TYuvToRgb32Lut lut_;
  TRgbLayout layout_;  // 16- and 8-bit destinations
  ESource source_ = ESource::Planar;
  int32_t blockWidth_ = 1, blockHeight_ = 1;
  int32_t dstBits_ = 0;
  bool Alpha_lsb = false;
  bool dither_ = false;
  uint8_t packedOffsets_[6] = {};  // packed sources: bytes of Y0 Y1 (Y2 Y3) and U V
};
