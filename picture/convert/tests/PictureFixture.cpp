/*
 * Lays out a test picture from its format's row: the constructor works out bytes and lines for
 * each plane, then allocates those that have lines, with padded strides and the fill byte. A
 * requested alpha plane takes slot 3 at full size. Noise rewrites the picture bytes alone, so the
 * padding keeps its fill.
 */
#include "picture/convert/tests/PictureFixture.h"

#include <cstddef>

namespace {

constexpr int32_t kPadding = 24;  // stride beyond the picture's bytes, so overruns show

// Rounds up, so that an odd edge keeps its chroma sample: 3 with shift 1 gives 2.
int32_t Ceil(int32_t v, int32_t shift) { return (v + (1 << shift) - 1) >> shift; }

}  // namespace

TTestPicture::TTestPicture(EPixelFormat format, int32_t width, int32_t height, bool withAlpha, uint8_t fill) {
  const TPixelFormatInformation& row = PixelFormatRow(format);
  picture_.width = width;
  picture_.height = height;
  picture_.pixel_format = format;
  picture_.main_alpha = 255;
  if (row.pixel_type == PT_PLANAR) {
    const int32_t cw = Ceil(width, row.x_chroma_shift), ch = Ceil(height, row.y_chroma_shift);
    bytes_[0] = width;
    lines_[0] = height;
    for (int p = 1; p < row.nb_planes; ++p) {
      bytes_[p] = row.nb_planes == 2 ? 2 * cw : cw;
      lines_[p] = ch;
    }
  } else if (row.pixel_type == PT_PALETTE) {
    bytes_[0] = (width * row.cbits + 7) / 8;
    lines_[0] = height;
    // Four bytes per palette entry: 8 index bits give 4 << 8 = 1024 bytes.
    bytes_[1] = 4 << row.cbits;
    lines_[1] = 1;
  } else {
    bytes_[0] = (width * row.bpp + 7) / 8;
    lines_[0] = height;
  }
  if (withAlpha) {
    bytes_[3] = width;
    lines_[3] = height;
  }
  for (int p = 0; p < 4; ++p) {
    if (lines_[p] == 0) {
      continue;
    }
    const int32_t stride = bytes_[p] + kPadding;
    planes_[p].assign(static_cast<size_t>(stride) * lines_[p], fill);
    picture_.data[p] = planes_[p].data();
    picture_.linesize[p] = stride;
  }
}

// The sequence runs on across lines and planes, so planes differ; the top byte is taken because
// the low bits of such a generator repeat quickly.
void TTestPicture::Noise(uint32_t seed) {
  for (int p = 0; p < 4; ++p) {
    for (int32_t line = 0; line < lines_[p]; ++line) {
      for (int32_t x = 0; x < bytes_[p]; ++x) {
        seed = seed * 1664525u + 1013904223u;
        Line(p, line)[x] = static_cast<uint8_t>(seed >> 24);
      }
    }
  }
}
