#include "mediaio/encode/EncoderTestSignals.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <random>

void FillTestTone(int16_t* samples, int frame_size, int channels, int sample_rate, int64_t first_sample) {
  if (sample_rate <= 0) return;
  for (int i = 0; i < frame_size; ++i) {
    const double n = static_cast<double>(first_sample + i);
    // The pitch steps up by about 533 Hz a second and starts over after 15 seconds. One second in,
    // 533.33 rounds to 533, giving 633 Hz.
    const double f = std::fmod(std::round(n / sample_rate * 8000.0 / 15.0), 8000.0) + 100.0;
    const auto v = static_cast<int16_t>(std::lround(std::sin(2 * std::numbers::pi * n * f / sample_rate) * 10000));
    for (int c = 0; c < channels; ++c) *samples++ = v;
  }
}

void FillTestPicture(TQelPictureBase& picture, double pts) {
  const int w = picture.width, h = picture.height;
  if (w <= 0 || h <= 0 || !picture.data[0]) return;
  for (int y = 0; y < h; ++y) {
    // Stays between 16 and 240.
    const auto v = static_cast<uint8_t>(
        std::lround(std::fabs(std::sin((static_cast<double>(y) / h - pts / 10) * std::numbers::pi)) * 224) + 16);
    std::fill_n(picture.data[0] + static_cast<std::ptrdiff_t>(y) * picture.linesize[0], w, v);
  }
  // Rounded up so an odd edge keeps its chroma: width 5 gives 3.
  const int cw = (w + 1) / 2, ch = (h + 1) / 2;
  for (int plane = 1; plane <= 2; ++plane) {
    if (!picture.data[plane]) continue;
    const double k = plane + 1;
    for (int y = 0; y < ch; ++y) {
      const auto v =
          static_cast<uint8_t>(std::lround(std::fabs(std::cos((k * y / ch - pts / 4) * std::numbers::pi)) * 219) + 16);
      std::fill_n(picture.data[plane] + static_cast<std::ptrdiff_t>(y) * picture.linesize[plane], cw, v);
    }
  }
  // Fixed seed, but one running sequence per thread.
  thread_local std::minstd_rand random(1);
  for (int i = 0; i < 201; ++i) {
    // From 2 to 32 pixels.
    const int side = 2 + static_cast<int>(random() % 31);
    const int x = static_cast<int>(random() % static_cast<unsigned>(w));
    const int y = static_cast<int>(random() % static_cast<unsigned>(h));
    FillPictureRect(picture, TRect{x, y, x + side, y + side}, static_cast<uint8_t>(random()),
                    static_cast<uint8_t>(random()), static_cast<uint8_t>(random()), 255);
  }
}
