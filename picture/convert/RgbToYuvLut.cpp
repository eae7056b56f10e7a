#include "picture/convert/RgbToYuvLut.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Rounded to nearest: truncating toward zero would lift every negative share, so that
// white and grey came out tinted.
int16_t Contribution(int value, float k) {
  return static_cast<int16_t>(std::floor(value * static_cast<long double>(k) + 0.5L));
}

// mulhrs(i, mul) = (i * mul + 2^14) >> 15, rounded down for negative products too.
int32_t FixedTerm(int i, int32_t mul) { return (i * mul + (1 << 14)) >> 15; }

// The multiplier that misses the fewest entries; at most one miss (a near tie of the
// float coefficient) is carried as an exception.
bool FitTerm(const int16_t (&table)[256], int32_t offset, float k, TRgbToYuvTerm& term) {
  const int32_t centre = static_cast<int32_t>(std::lround(k * 32768.0));
  for (int32_t m = std::max(-32767, centre - 3); m <= std::min(32767, centre + 3); ++m) {
    int misses = 0, missed = 256, delta = 0;
    for (int i = 0; i < 256 && misses < 2; ++i) {
      const int32_t d = table[i] - offset - FixedTerm(i, m);
      if (d != 0) {
        ++misses, missed = i, delta = d;
      }
    }
    if (misses < 2) {
      term.mul = static_cast<int16_t>(m);
      term.exception = static_cast<int16_t>(missed);
      term.exceptionDelta = static_cast<int16_t>(delta);
      return true;
    }
  }
  return false;
}

}  // namespace

void BuildRgbToYuvLut(TYUVStandard standard, bool fullRange, const int order[3], TRgbToYuvLut& lut) {
  const TRgbToYuvRow& k = RgbToYuvCoefficients(standard, fullRange);
  lut.lumaOffset = fullRange ? 0 : 16;
  int16_t(*tables[3])[256] = {lut.Y, lut.U, lut.V};
  lut.fixedExact = true;
  for (int t = 0; t < 3; ++t) {
    for (int j = 0; j < 3; ++j) {
      const float coefficient = k[3 * t + order[j]];
      const int32_t offset = (t == 0 && j == 0) ? lut.lumaOffset : 0;
      for (int i = 0; i < 256; ++i) {
        tables[t][j][i] = static_cast<int16_t>(Contribution(i, coefficient) + offset);
      }
      lut.fixedExact = FitTerm(tables[t][j], offset, coefficient, lut.terms[t][j]) && lut.fixedExact;
    }
  }
}

int32_t RgbContribution(int red, int green, int blue, float kr, float kg, float kb) {
  return static_cast<int32_t>(std::floor(red * static_cast<long double>(kr) + green * static_cast<long double>(kg) +
                                         blue * static_cast<long double>(kb) + 0.5L));
}
