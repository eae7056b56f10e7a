/*
 * Prepares YUV-to-RGB conversion as additions and lookups: a chroma byte becomes an offset in luma
 * steps, and luma plus offset is the key into the colour arrays, which start at kmin.
 * FitYuvToRgbFixedPoint then looks for integer multipliers that give the same results. It compares
 * against the finished tables, so BuildYuvToRgbLut must run first, with the same settings.
 */
#include "picture/convert/YuvToRgbLut.h"

#include <algorithm>
#include <cmath>

namespace {

struct TScaled {
  long double cy, oy, crv, cbu, cgu, cgv;
};

// Contrast scales luma and chroma, saturation chroma alone. Brightness shifts the black point
// before the gain: limited range with brightness 10 has oy = 6. The green weights are negated so
// that later code can simply add.
TScaled Scale(const TYuvToRgbSettings& s) {
  const TYuvToRgbRow& row = YuvToRgbCoefficients(s.standard, s.fullRange);
  TScaled t;
  t.cy = s.fullRange ? 1.0L : 255.0L / 219.0L;
  t.oy = s.fullRange ? 0.0L : 16.0L;
  const long double cs = static_cast<long double>(s.contrast) * s.saturation;
  t.cy *= s.contrast;
  t.crv = row.crv * cs;
  t.cbu = row.cbu * cs;
  t.cgu = -(row.cgu * cs);
  t.cgv = -(row.cgv * cs);
  t.oy -= s.brightness;
  return t;
}

// Rounded to nearest below 128 as above: truncating toward zero would shift every chroma
// value under 128 by half a step.
int32_t Offset(int w, long double k, long double cy) {
  // Dividing by the luma gain cancels the multiplication that Intensity applies to the whole key.
  return static_cast<int32_t>(std::floor((w - 128) * k / cy + 0.5L));
}

int Intensity(int32_t k, const TScaled& t) {
  // Truncation toward zero does no harm to negative values, as the clamp makes them 0 anyway. With
  // neutral limited-range settings key 16 gives 0 and key 235 gives 255.
  return static_cast<int>(std::clamp<long double>(std::trunc((k - t.oy) * t.cy + 0.5L), 0, 255));
}

int32_t TableEnd(const TYuvToRgb32Lut& lut) { return lut.kmin + static_cast<int32_t>(lut.red.size()); }

}  // namespace

void BuildYuvToRgbLut(const TYuvToRgbSettings& settings, const TComponentEntry& entry, TYuvToRgb32Lut& lut) {
  const TScaled t = Scale(settings);
  const long double k[4] = {t.crv, t.cgu, t.cgv, t.cbu};
  int16_t* arrays[4] = {lut.offR, lut.offGU, lut.offGV, lut.offB};
  for (int a = 0; a < 4; ++a) {
    for (int w = 0; w < 256; ++w) {
      arrays[a][w] = static_cast<int16_t>(Offset(w, k[a], t.cy));
    }
  }
  // Offsets run monotonically with the chroma byte, so the extremes sit at the ends. Green relies
  // on both its weights being negative, which puts its minimum at 255.
  const int32_t rmin = std::min(lut.offR[0], lut.offR[255]), rmax = std::max(lut.offR[0], lut.offR[255]);
  const int32_t bmin = std::min(lut.offB[0], lut.offB[255]), bmax = std::max(lut.offB[0], lut.offB[255]);
  const int32_t gmin = lut.offGU[255] + lut.offGV[255], gmax = lut.offGU[0] + lut.offGV[0];
  lut.kmin = std::min({rmin, gmin, bmin});
  const int32_t kmax = std::max({rmax, gmax, bmax}) + 255 + kDitherHeadroom;
  const size_t size = static_cast<size_t>(kmax - lut.kmin) + 1;
  lut.red.resize(size);
  lut.green.resize(size);
  lut.blue.resize(size);
  for (size_t i = 0; i < size; ++i) {
    const int y = Intensity(lut.kmin + static_cast<int32_t>(i), t);
    lut.red[i] = entry(0, y);
    lut.green[i] = entry(1, y);
    lut.blue[i] = entry(2, y);
  }
}

bool FitYuvToRgbFixedPoint(const TYuvToRgbSettings& settings, TYuvToRgb32Lut& lut) {
  const TScaled t = Scale(settings);
  lut.fixedExact = false;
  const long double k[4] = {t.crv, t.cgu, t.cgv, t.cbu};
  const int16_t* arrays[4] = {lut.offR, lut.offGU, lut.offGV, lut.offB};
  bool chromaFits = false;
  // Starts with the most precise shift and gives up a bit each time an offset differs or a product
  // leaves the signed 32-bit range.
  for (int shift = 16; shift >= 8 && !chromaFits; --shift) {
    chromaFits = true;
    for (int a = 0; a < 4 && chromaFits; ++a) {
      const int64_t mul = std::llround(k[a] / t.cy * (1LL << shift));
      for (int w = 0; w < 256 && chromaFits; ++w) {
        const int64_t v = (w - 128) * mul + (1LL << (shift - 1));
        const int64_t q = v >> shift;
        chromaFits = std::abs(v) < (1LL << 31) && q == arrays[a][w];
      }
      lut.cMul[a] = static_cast<int32_t>(mul);
    }
    lut.cShift = shift;
    lut.cAdd = 1 << (shift - 1);
  }
  if (!chromaFits) {
    return false;
  }
  // The tables' entries hold the intensity in the red, green and blue fields. The kernels
  // reach keys up to the largest offset plus 255, below the dither's headroom.
  const int32_t end = TableEnd(lut) - kDitherHeadroom;
  const int32_t bias = static_cast<int32_t>(std::lround(t.oy));
  // The gain is applied as x plus a fraction of x, since a gain of 1 or more does not fit a signed
  // 16-bit multiplier. For 255/219 the fraction is 36/219, a centre of 5387.
  const int32_t centre = static_cast<int32_t>(std::lround((t.cy - 1) * 32768.0L));
  for (int32_t mul = std::max(-32767, centre - 8); mul <= std::min(32767, centre + 8); ++mul) {
    bool fits = true;
    for (int32_t key = lut.kmin; key < end && fits; ++key) {
      const int32_t x = key - bias;
      const int32_t y = std::clamp(x + ((x * mul + (1 << 14)) >> 15), 0, 255);
      // Checking green is enough, as all three arrays take the same intensity at a given key.
      fits = std::abs(x) < (1 << 14) && ((lut.green[key - lut.kmin] >> lut.gShift) & 0xFF) == static_cast<uint32_t>(y);
    }
    if (fits) {
      lut.gainMul = static_cast<int16_t>(mul);
      lut.lumaBias = static_cast<int16_t>(bias);
      lut.fixedExact = true;
      return true;
    }
  }
  // The tables remain as built and fixedExact stays false.
  return false;
}
