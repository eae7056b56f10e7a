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

// The multiplier near the coefficient that misses the fewest entries; at most one miss (a
// near tie of the float coefficient) is carried as an exception. Returns the misses, 2 when
// no multiplier fits.
int FitTerm(const int16_t (&table)[256], int32_t offset, float k, int16_t& mul, TRgbToYuvException& exception) {
  const int32_t centre = static_cast<int32_t>(std::lround(k * 32768.0));
  int best = 2;
  for (int32_t m = std::max(-32767, centre - 64); m <= std::min(32767, centre + 64) && best > 0; ++m) {
    int misses = 0, at = 0, delta = 0;
    for (int i = 0; i < 256 && misses < best; ++i) {
      const int32_t d = table[i] - offset - FixedTerm(i, m);
      if (d != 0) {
        ++misses, at = i, delta = d;
      }
    }
    if (misses < best) {
      best = misses;
      mul = static_cast<int16_t>(m);
      exception.value = static_cast<int16_t>(at);
      exception.delta = static_cast<int16_t>(delta);
    }
  }
  return best;
}

// The high-half form of a share that mulhrs misses: its multiplier has one more fraction
// bit, and the input offset sets where it rounds.
void FitHighTerm(const int16_t (&table)[256], int32_t offset, float k, TRgbToYuvException& exception) {
  exception.highExact = false;
  const int32_t centre = static_cast<int32_t>(std::lround(k * 65536.0));
  for (int32_t c = -64; c <= 64; ++c) {
    for (int32_t m = std::max(-32768, centre - 4); m <= std::min(32767, centre + 4); ++m) {
      int i = 0;
      while (i < 256 && table[i] - offset == ((i + c) * m) >> 16) {
        ++i;
      }
      if (i == 256) {
        exception.highExact = true;
        exception.highOffset = static_cast<int16_t>(c);
        exception.highMul = static_cast<int16_t>(m);
        return;
      }
    }
  }
}

}  // namespace

void BuildRgbToYuvLut(TYUVStandard standard, bool fullRange, const int order[3], TRgbToYuvLut& lut) {
  const TRgbToYuvRow& k = RgbToYuvCoefficients(standard, fullRange);
  lut.lumaOffset = fullRange ? 0 : 16;
  int16_t(*tables[3])[256] = {lut.Y, lut.U, lut.V};
  lut.fixedExact = true;
  lut.exceptionCount = 0;
  for (int t = 0; t < 3; ++t) {
    for (int j = 0; j < 3; ++j) {
      const float coefficient = k[3 * t + order[j]];
      const int32_t offset = (t == 0 && j == 0) ? lut.lumaOffset : 0;
      for (int i = 0; i < 256; ++i) {
        tables[t][j][i] = static_cast<int16_t>(Contribution(i, coefficient) + offset);
      }
      TRgbToYuvException& exception = lut.exceptions[lut.exceptionCount];
      const int misses = FitTerm(tables[t][j], offset, coefficient, lut.mul[t][j], exception);
      lut.fixedExact = lut.fixedExact && misses < 2;
      if (misses == 1) {
        FitHighTerm(tables[t][j], offset, coefficient, exception);
        exception.row = static_cast<int8_t>(t);
        exception.position = static_cast<int8_t>(j);
        ++lut.exceptionCount;
      }
    }
  }
}

int32_t RgbContribution(int red, int green, int blue, float kr, float kg, float kb) {
  return static_cast<int32_t>(std::floor(red * static_cast<long double>(kr) + green * static_cast<long double>(kg) +
                                         blue * static_cast<long double>(kb) + 0.5L));
}
