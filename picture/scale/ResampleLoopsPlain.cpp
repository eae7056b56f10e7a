// The reference loops, compiled for the baseline.
#include "picture/scale/ResampleLoops.h"
#include "picture/scale/ResamplePlainKernels.h"

namespace {

template <int Bytes>
void VerticalPass(const uint8_t* Src, int16_t* Dst, int32_t Width, const TFilterDescriptor* d) {
  PlainVerticalBytes(Src, Dst, 0, Width * Bytes, d);
}

template <int Comps>
void HorizontalPass(const int16_t* Src, uint8_t* Dst, int32_t Width, const TFilterDescriptor* bank, int32_t ClipL,
                    int32_t ClipH) {
  PlainHorizontal(Src, Dst, 0, Width, bank, Comps, ClipL, ClipH);
}

template <int Comps>
void Copy(const int16_t* Src, uint8_t* Dst, int32_t Width, const TFilterDescriptor*, int32_t ClipL, int32_t ClipH) {
  PlainCopy(Src, Dst, 0, Width * Comps, ClipL, ClipH);
}

}  // namespace

const TResampleLoops& PlainResampleLoops() {
  static const TResampleLoops loops = {
      VerticalPass<1>, PlainRgb15HLine, VerticalPass<3>, VerticalPass<4>,
      HorizontalPass<1>, Copy<1>,
      PlainRgb15VLine, PlainRgb15VCopy,
      HorizontalPass<3>, Copy<3>,
      HorizontalPass<4>, Copy<4>,
      1, 1, 1};
  return loops;
}
