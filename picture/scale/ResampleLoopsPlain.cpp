// The reference loops, compiled for the baseline.
#include "picture/scale/ResampleLoops.h"
#include "picture/scale/ResamplePlainKernels.h"

namespace {

// A vertical filter gives every component the same weights, so the line is treated as Width *
// Comps independent values.
template <int Comps>
void VerticalPass(const int16_t* const* Lines, uint8_t* Dst, int32_t Width, const TFilterDescriptor* d, int32_t ClipL,
                  int32_t ClipH) {
  PlainVertical(Lines, Dst, 0, Width * Comps, d, ClipL, ClipH);
}

// Width stays in pixels here, because each pixel has its own tap positions and its components must
// share them.
template <int Comps>
void HorizontalPass(const uint8_t* Src, int16_t* Dst, int32_t Width, const TFilterDescriptor* bank) {
  PlainHorizontal(Src, Dst, 0, Width, bank, Comps);
}

// Stands in for HorizontalPass when the width does not change: it only adds the 6 fractional bits,
// so 255 becomes 16320. The unnamed bank parameter keeps the signature the same.
template <int Comps>
void Widen(const uint8_t* Src, int16_t* Dst, int32_t Width, const TFilterDescriptor*) {
  PlainWiden(Src, Dst, 0, Width * Comps);
}

}  // namespace

const TResampleLoops& PlainResampleLoops() {
  // The closing ones are the lane counts handed to BuildFilterBank; these loops handle one output
  // at a time.
  static const TResampleLoops loops = {VerticalPass<1>,
                                       PlainRgb15Vertical,
                                       VerticalPass<3>,
                                       VerticalPass<4>,
                                       HorizontalPass<1>,
                                       Widen<1>,
                                       PlainRgb15Horizontal,
                                       PlainRgb15Widen,
                                       HorizontalPass<3>,
                                       Widen<3>,
                                       HorizontalPass<4>,
                                       Widen<4>,
                                       1,
                                       1,
                                       1};
  return loops;
}
