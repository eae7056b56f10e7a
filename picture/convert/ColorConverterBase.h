#pragma once
// What every colour converter shares: the pair of formats it was built for and the bound
// per-stripe routine. Convert(src, dst, StartLine, StripeSize) converts those lines of src
// into the same lines of dst; it allocates nothing and reads only the converter's tables,
// so disjoint stripes may run on several threads at once. Formats, sizes and stripe
// bounds are the caller's to guarantee; stripes start on a whole chroma block.

#include "picture/convert/ColorStandards.h"
#include "picture/convert/ConvertKernels.h"
#include "picture/core/Picture.h"

#include <functional>
#include <memory>

class TColorConverterBase;

using TColorSpaceConversionProc =
    std::function<void(const TQelPictureBase& src, const TQelPictureBase& dst, int32_t StartLine, int32_t StripeSize)>;

// A converter class as the registry sees it: which pairs it takes, and how to build one.
struct TColorConverterClass {
  const char* name;
  bool (*CanConvert)(EPixelFormat src, EPixelFormat dst);
  std::unique_ptr<TColorConverterBase> (*Create)(EPixelFormat src, EPixelFormat dst, float brightness, float contrast,
                                                 float saturation, TYUVStandard standard);
};

class TColorConverterBase {
 public:
  TColorConverterBase(EPixelFormat src_pix_fmt, EPixelFormat dst_pix_fmt);
  virtual ~TColorConverterBase() = default;
  TColorConverterBase(const TColorConverterBase&) = delete;
  TColorConverterBase& operator=(const TColorConverterBase&) = delete;

  // False when the class took the pair but has no routine for it; Convert must not be called then.
  bool Ready() const { return static_cast<bool>(Convert); }
  EPixelFormat SourceFormat() const { return src_pix; }
  EPixelFormat DestinationFormat() const { return dst_pix; }
  // The kernels Convert uses: those of SimdLevel() unless a test or benchmark picks a variant.
  const TConvertKernels& Kernels() const { return *kernels_; }
  void UseKernels(const TConvertKernels& kernels) { kernels_ = &kernels; }

  TColorSpaceConversionProc Convert;

 protected:
  // Binds the routine behind Convert. Pictures of other formats or widths than the pair's
  // are left alone, and the stripe is cut to the lines both pictures have.
  void Bind(TColorSpaceConversionProc routine);

  EPixelFormat src_pix;
  EPixelFormat dst_pix;
  int32_t SrcXShift, SrcYShift, DstXShift, DstYShift;

 private:
  const TConvertKernels* kernels_;
};
