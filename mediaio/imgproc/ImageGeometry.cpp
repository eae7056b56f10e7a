// The geometry of the picture settings: how a decoded picture is cropped, padded and
// resized to fill the final frame at 16:9 or 4:3.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "mediaio/imgproc/ImageProcessing.h"

namespace {

using Real = long double;

class TBorders {
 public:
  explicit TBorders(int alignment) : FAlign(alignment) {}
  // v rounded up to the alignment (a power of two); never negative.
  int Align(int64_t v) const {
    const int64_t a = (v + FAlign - 1) & ~int64_t{FAlign - 1};
    return static_cast<int>(std::clamp<int64_t>(a, 0, INT32_MAX & ~(FAlign - 1)));
  }
  // The excess x shared by n sides: rounded (halves to even), divided, aligned. A
  // picture without a size gives no border.
  int Border(Real x, int n) const {
    if (!std::isfinite(x)) return 0;
    return Align(static_cast<int64_t>(std::nearbyint(std::clamp<Real>(x, -1e12L, 1e12L))) / n);
  }

 private:
  int FAlign;
};

}  // namespace

bool TImageProcessing::ComputeWithInput(int I_Width, int I_Height, double I_Par, bool Wide) {
  set_input_size(I_Width, I_Height, I_Par);
  if (Ffinal_width == 0 || Ffinal_height == 0) set_output_resolution_for_preview(720, Wide);
  const Real W = I_Width, H = I_Height, P = I_Par, FW = Ffinal_width, FH = Ffinal_height;
  // The pixel shape that shows the final frame at 16:9 or 4:3.
  const Real A = Wide ? FH / (FW * 9 / 16) : FH / (FW * 3 / 4);
  const TBorders b(Fdeinterleave_method == IDM_FFMPEG ? 8 : 2);

  switch (Fpadding_method) {
    case IPM_LETTERBOX:
      Fcrop_left = Fcrop_right = Fcrop_top = Fcrop_bottom = 0;
      Fpad_left = Fpad_right = b.Border(FW - FH * (W / H) * (P / A), 2);
      Fpad_top = Fpad_bottom = b.Border(FH - FW * (H / W) * (A / P), 2);
      break;
    case IPM_PANSCAN:
      Fpad_left = Fpad_right = Fpad_top = Fpad_bottom = 0;
      Fcrop_left = Fcrop_right = b.Border(W - (FW / FH) * (A / P) * H, 2);
      Fcrop_top = Fcrop_bottom = b.Border(H - W * (FH / FW) * (P / A), 2);
      break;
    case IPM_AUTO: {
      // Half of each excess is cropped, the rest padded.
      Fcrop_left = Fcrop_right = b.Border(W - (FW / FH) * (A / P) * H, 4);
      Fcrop_top = Fcrop_bottom = b.Border(H - W * (FH / FW) * (P / A), 4);
      const Real CW = W - Fcrop_left - Fcrop_right, CH = H - Fcrop_top - Fcrop_bottom;
      Fpad_left = Fpad_right = b.Border(FW - FH * (CW / CH) * (P / A), 2);
      Fpad_top = Fpad_bottom = b.Border(FH - FW * (CH / CW) * (A / P), 2);
      break;
    }
    case IPM_STRETCH:
      Fcrop_left = Fcrop_right = Fcrop_top = Fcrop_bottom = 0;
      Fpad_left = Fpad_right = Fpad_top = Fpad_bottom = 0;
      break;
    case IPM_USER:
      for (int32_t* v :
           {&Fcrop_left, &Fcrop_right, &Fcrop_top, &Fcrop_bottom, &Fpad_left, &Fpad_right, &Fpad_top, &Fpad_bottom})
        *v = b.Align(*v);
      break;
  }
  // Sizes in 64 bits: user borders may be anything.
  auto rest = [](int64_t size, int64_t a, int64_t b) { return size - a - b; };
  if (rest(I_Height, Fcrop_top, Fcrop_bottom) % 2 != 0) ++Fcrop_bottom;
  auto clamp0 = [](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, 0, INT32_MAX)); };
  Fwidth_before_resize = clamp0(rest(I_Width, Fcrop_left, Fcrop_right));
  Fheight_before_resize = clamp0(rest(I_Height, Fcrop_top, Fcrop_bottom));
  Fwidth_after_resize = clamp0(rest(Ffinal_width, Fpad_left, Fpad_right));
  Fheight_after_resize = clamp0(rest(Ffinal_height, Fpad_top, Fpad_bottom));
  return true;
}
