#pragma once
// Palette pictures to planar YUV or AYUV: the palette is converted once per call with the
// colour standard, then every index is looked up.

#include "picture/convert/ColorConverterBase.h"

#include <mutex>
#include <vector>

class TPaletteToYUVConverter : public TColorConverterBase {
 public:
  static const TColorConverterClass Class;
  static bool CanConvert(EPixelFormat src, EPixelFormat dst);

  TPaletteToYUVConverter(EPixelFormat src_pix_fmt, EPixelFormat dst_pix_fmt, TYUVStandard Standard);

 private:
  void ConvertPalette(const TQelPictureBase& src);
  const uint8_t* Entry(const uint8_t* line, int32_t x) const;
  void ToYuv444(const TQelPictureBase& src, const TQelPictureBase& dst, int32_t StartLine, int32_t StripeSize);
  void ToAyuv(const TQelPictureBase& src, const TQelPictureBase& dst, int32_t StartLine, int32_t StripeSize);
  void ToYuv420(const TQelPictureBase& src, const TQelPictureBase& dst, int32_t StartLine, int32_t StripeSize);

  std::vector<uint8_t> FPalette;  // Y U V A per entry (V U Y A for AYUV)
  bool FFullScale = false;
  int32_t FNColors = 0;
  int32_t indexBits_ = 0;
  const TRgbToYuvRow* FTable = nullptr;
  std::mutex paletteLock_;  // stripes of one picture take turns with the converted palette
};
