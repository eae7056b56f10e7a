#include "picture/core/Picture.h"

#include "picture/simd/LinePrimitives.h"

#include <algorithm>
#include <cstring>

namespace {

bool IsAny(EPixelFormat f, std::initializer_list<EPixelFormat> set) {
  return std::find(set.begin(), set.end(), f) != set.end();
}

// The 16-bit RGB value in FFmpeg's layouts: 5:6:5, 1X 5:5:5 and 4X 4:4:4.
uint16_t Pack16(EPixelFormat f, uint8_t r, uint8_t g, uint8_t b) {
  const bool redFirst =
      IsAny(f, {PFMT_RGB565BE, PFMT_RGB565LE, PFMT_RGB555BE, PFMT_RGB555LE, PFMT_RGB444BE, PFMT_RGB444LE});
  const unsigned hi = redFirst ? r : b, lo = redFirst ? b : r;
  if (IsAny(f, {PFMT_RGB555BE, PFMT_RGB555LE, PFMT_BGR555BE, PFMT_BGR555LE}))
    return uint16_t((hi >> 3) << 10 | (g >> 3) << 5 | lo >> 3);
  if (IsAny(f, {PFMT_RGB444BE, PFMT_RGB444LE, PFMT_BGR444BE, PFMT_BGR444LE}))
    return uint16_t((hi >> 4) << 8 | (g >> 4) << 4 | lo >> 4);
  return uint16_t((hi >> 3) << 11 | (g >> 2) << 5 | lo >> 3);
}

bool BigEndian16(EPixelFormat f) {
  return IsAny(
      f, {PFMT_RGB565BE, PFMT_RGB555BE, PFMT_BGR565BE, PFMT_BGR555BE, PFMT_RGB444BE, PFMT_BGR444BE, PFMT_GRAY16BE});
}

// The cell as FillLine16 wants it: memory order in the low half, doubled.
uint32_t Cell16(uint16_t v, bool bigEndian) {
  const uint32_t cell = bigEndian ? uint32_t(v >> 8 | (v & 0xFF) << 8) : v;
  return cell | cell << 16;
}

// 3:3:2 (FFmpeg's RGB8/BGR8: 2 bits of the first component) or 1:2:1 in the low nibble.
uint8_t Pack8(EPixelFormat f, int cbits, uint8_t r, uint8_t g, uint8_t b) {
  const bool redFirst = f == PFMT_RGB8 || f == PFMT_RGB4_BYTE || f == PFMT_RGB4;
  const unsigned first = redFirst ? r : b, last = redFirst ? b : r;
  if (cbits == 2) return uint8_t((first >> 7) << 3 | (g >> 6) << 1 | last >> 7);
  return uint8_t((first >> 6) << 6 | (g >> 5) << 3 | last >> 5);
}

// Lines of one plane: h lines of the plane starting at (x, y) in that plane's own samples.
template <class F>
void ForLines(const TQelPictureBase& p, uint32_t plane, const TRect& r, F&& paint) {
  for (int32_t y = r.top; y < r.bottom; ++y) paint(PicturePixelPtr(p, plane, uint32_t(r.left), uint32_t(y)));
}

// 4-bit pixels: two to a byte, the first in the high nibble; edges paint only their nibble.
void Fill4(uint8_t* line, int32_t left, int32_t right, uint8_t nibble) {
  for (int32_t x = left; x < right; ++x) {
    uint8_t& byte = line[(x - (left & ~1)) / 2];
    byte = x % 2 ? uint8_t((byte & 0xF0) | nibble) : uint8_t((byte & 0x0F) | nibble << 4);
  }
}

void FillRgb(TQelPictureBase& p, const TPixelFormatInformation& row, const TRect& r, uint8_t R, uint8_t G, uint8_t B,
             uint8_t A) {
  const auto& lp = LinePrimitives();
  const EPixelFormat f = p.pixel_format;
  const uint32_t w = uint32_t(r.Width());
  switch (row.bpp) {
    case 32: {
      uint8_t b[4];
      switch (f) {
        case PFMT_ARGB32: b[0] = A, b[1] = R, b[2] = G, b[3] = B; break;
        case PFMT_RGBA32: b[0] = R, b[1] = G, b[2] = B, b[3] = A; break;
        case PFMT_ABGR32: b[0] = A, b[1] = B, b[2] = G, b[3] = R; break;
        default: b[0] = B, b[1] = G, b[2] = R, b[3] = A; break;
      }
      uint32_t v;
      std::memcpy(&v, b, 4);  // the little-endian word of those bytes
      ForLines(p, 0, r, [&](uint8_t* line) { lp.FillLine32(line, w, v); });
      break;
    }
    case 24: {
      const uint32_t v = f == PFMT_RGB24 ? R | G << 8 | B << 16 : B | G << 8 | R << 16;
      ForLines(p, 0, r, [&](uint8_t* line) { lp.FillLine24(line, w, v); });
      break;
    }
    case 16: {
      const uint32_t cell = Cell16(Pack16(f, R, G, B), BigEndian16(f));
      ForLines(p, 0, r, [&](uint8_t* line) { lp.FillLine16(line, w, cell); });
      break;
    }
    case 8: {
      const uint8_t v = Pack8(f, row.cbits, R, G, B);
      ForLines(p, 0, r, [&](uint8_t* line) { std::memset(line, v, w); });
      break;
    }
    case 4: {
      const uint8_t nibble = Pack8(f, 2, R, G, B);
      ForLines(p, 0, r, [&](uint8_t* line) { Fill4(line, r.left, r.right, nibble); });
      break;
    }
    default: break;  // 48- and 64-bit layouts are not painted
  }
}

void FillGray(TQelPictureBase& p, const TPixelFormatInformation& row, const TRect& r, uint8_t Y, uint8_t A) {
  const uint32_t w = uint32_t(r.Width());
  if (row.bpp == 8) {
    ForLines(p, 0, r, [&](uint8_t* line) { std::memset(line, Y, w); });
  } else if (row.bpp == 16) {
    // Grey with alpha keeps its alpha byte for the alpha; 16-bit grey gets Y in both bytes.
    const uint32_t cell = p.pixel_format == PFMT_Y400A ? Cell16(uint16_t(Y | A << 8), false) : Cell16(Y * 257, false);
    ForLines(p, 0, r, [&](uint8_t* line) { LinePrimitives().FillLine16(line, w, cell); });
  }
}

void FillYuv(TQelPictureBase& p, const TPixelFormatInformation& row, const TRect& r, uint8_t R, uint8_t G, uint8_t B,
             uint8_t A) {
  // Planar 8-bit layouts only; packed and two-plane YUV and the deeper samples are not painted.
  if (row.pixel_type != PT_PLANAR || row.nb_planes < 3 || row.cbits != 8) return;
  uint8_t Y, U, V;
  RgbColorToYuv(R, G, B, row.color_space == CS_YUVJ, Y, U, V);
  const uint32_t w = uint32_t(r.Width());
  ForLines(p, 0, r, [&](uint8_t* line) { std::memset(line, Y, w); });
  if (p.data[3]) ForLines(p, 3, r, [&](uint8_t* line) { std::memset(line, A, w); });
  // Every chroma sample the rectangle touches.
  const int xs = row.x_chroma_shift, ys = row.y_chroma_shift;
  const TRect c{r.left >> xs, r.top >> ys, -((-r.right) >> xs), -((-r.bottom) >> ys)};
  for (uint32_t plane = 1; plane <= 2; ++plane)
    for (int32_t y = c.top; y < c.bottom; ++y)
      if (uint8_t* line = PicturePixelPtr(p, plane, uint32_t(r.left), uint32_t(y) << ys))
        std::memset(line, plane == 1 ? U : V, size_t(c.Width()));
}

}  // namespace

void FillPictureRect(TQelPictureBase& picture, const TRect& rect, uint8_t red, uint8_t green, uint8_t blue,
                     uint8_t alpha) {
  const TPixelFormatInformation& row = PixelFormatInfo(picture);
  const TRect r{std::max(rect.left, 0), std::max(rect.top, 0), std::min(rect.right, picture.width),
                std::min(rect.bottom, picture.height)};
  // Nothing to paint; no colour to choose an index for; no planes of our own.
  if (r.IsEmpty() || !picture.data[0] || row.pixel_type == PT_PALETTE || row.pixel_type == PT_HW) return;
  switch (row.color_space) {
    case CS_RGB: FillRgb(picture, row, r, red, green, blue, alpha); break;
    case CS_GRAY: {
      uint8_t y, u, v;
      RgbColorToYuv(red, green, blue, false, y, u, v);
      FillGray(picture, row, r, y, alpha);
      break;
    }
    case CS_YUV:
    case CS_YUVJ: FillYuv(picture, row, r, red, green, blue, alpha); break;
  }
}
