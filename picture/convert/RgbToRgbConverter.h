#pragma once
// Repacks pixels between the RGB layouts (32, 24, 16, 8 and 4 bits) and expands palette
// pictures into 24- or 32-bit RGB, one line at a time.

#include "picture/convert/ColorConverterBase.h"
#include "picture/convert/RgbLayout.h"

#include <mutex>
#include <vector>

class TRGBtoRGBConverter : public TColorConverterBase {
 public:
  static const TColorConverterClass Class;
  static bool CanConvert(EPixelFormat src, EPixelFormat dst);

  TRGBtoRGBConverter(EPixelFormat src_pix_fmt, EPixelFormat dst_pix_fmt);

 private:
  struct TRgba {
    uint8_t r, g, b, a;
  };
  enum class EKind { None, Rgb32, Rgb24, Packed, Palette };

  static EKind KindOf(EPixelFormat format, TRgbLayout& layout);
  TRgba Decode(const uint8_t* line, int32_t x) const;
  void Encode(uint8_t* line, int32_t x, TRgba c, int32_t lineInStripe) const;
  void ConvertLines(const TQelPictureBase& src, const TQelPictureBase& dst, int32_t StartLine,
                    int32_t StripeSize) const;
  void ConvertPaletteLines(const TQelPictureBase& src, const TQelPictureBase& dst, int32_t StartLine,
                           int32_t StripeSize);
  void CopyLines(const TQelPictureBase& src, const TQelPictureBase& dst, int32_t StartLine, int32_t StripeSize) const;

  bool Src_Skip_Byte = false;
  EKind srcKind_ = EKind::None, dstKind_ = EKind::None;
  TRgbLayout srcLayout_, dstLayout_;
  bool dither_ = false;
  std::vector<uint8_t> PalPtr;  // the source palette in the destination's pixel format
  int32_t PalSize = 0;
  std::mutex paletteLock_;  // stripes of one picture take turns with the converted palette
};
