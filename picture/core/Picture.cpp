#include "picture/core/Picture.h"

#include "picture/core/PictureMemory.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <iterator>

namespace {

// Every block is this much longer than its planes need.
constexpr int64_t kSlack = 16;

int64_t Up(int64_t k, int64_t n) { return (n + k - 1) / k * k; }
int64_t Up16(int64_t n) { return Up(16, n); }
int64_t ShiftUp(int64_t n, int shift) { return (n + (int64_t(1) << shift) - 1) >> shift; }

struct TLayout {
  int64_t stride[4] = {};
  int64_t planeOffset[4] = {};  // in the main block
  int planes = 0;
  int64_t bufferSize = 0;
};

// Strides and plane offsets for the main block; false for layouts this block cannot hold.
bool PlanLayout(const TPixelFormatInformation& r, int64_t width, int64_t height, bool exactWidth, TLayout& out) {
  auto s = [exactWidth](int64_t n) { return exactWidth ? n : Up16(n); };
  switch (r.pixel_type) {
    case PT_PLANAR: {
      if (r.nb_planes != 2 && r.nb_planes != 3) return false;
      const int64_t rows = Up(int64_t(1) << r.y_chroma_shift, height);
      out.stride[0] = s(width * PlanarSampleBytes(r));
      // Never less than the chroma samples need, so an odd exact width keeps its last one.
      out.stride[1] =
          std::max(s(out.stride[0] >> r.x_chroma_shift), s(ShiftUp(width, r.x_chroma_shift) * PlanarSampleBytes(r)));
      const int64_t size0 = out.stride[0] * rows, chromaRows = rows >> r.y_chroma_shift;
      out.planes = r.nb_planes;
      out.planeOffset[1] = size0;
      if (r.nb_planes == 2) {
        out.bufferSize = size0 + 2 * out.stride[1] * chromaRows;
        out.stride[1] *= 2;  // both components interleaved
      } else {
        out.stride[2] = out.stride[1];
        out.planeOffset[2] = size0 + out.stride[1] * chromaRows;
        out.bufferSize = size0 + 2 * out.stride[1] * chromaRows;
      }
      break;
    }
    case PT_PACKED:
      // Bytes rounded up: a line of 1- and 4-bit pixels may end inside a byte.
      out.stride[0] = s((int64_t(r.bpp) * Up(int64_t(1) << r.x_chroma_shift, width) + 7) / 8);
      out.planes = 1;
      out.bufferSize = out.stride[0] * Up(2, height);  // an odd height gets a spare line
      break;
    case PT_PALETTE:
      out.stride[0] = s((int64_t(r.bpp) * width + 7) / 8);
      out.stride[1] = 4 * (int64_t(1) << r.cbits);
      out.planes = 2;
      out.planeOffset[1] = out.stride[0] * height;
      out.bufferSize = out.planeOffset[1] + out.stride[1];
      break;
    case PT_HW: return false;
  }
  return out.bufferSize + kSlack <= INT32_MAX;
}

void AddAlphaPlane(TQelPictureBase& p, const TPixelFormatInformation& r) {
  // Only formats that keep alpha apart from their planes get a plane for it.
  if (r.alpha_plane < r.nb_planes || p.data[r.alpha_plane]) return;
  const int64_t stride = Up16(int64_t(p.width) * (r.cbits > 8 ? 2 : 1));
  if (stride * p.height + kSlack > INT32_MAX) return;
  p.data[r.alpha_plane] = AllocPictureBlock(size_t(stride * p.height + kSlack));
  if (p.data[r.alpha_plane]) p.linesize[r.alpha_plane] = int32_t(stride);
}

int SampleBytesOfPlane(const TPixelFormatInformation& r, uint32_t plane) {
  return plane == 0 && r.pixel_type != PT_PLANAR ? 0 : PlanarSampleBytes(r);
}

}  // namespace

bool AllocPicture(TQelPictureBase& picture, int32_t width, int32_t height, EPixelFormat format, bool withAlpha,
                  bool exactWidth) {
  if (format != PFMT_UNKNOWN) picture.pixel_format = format;
  if (picture.pixel_format == PFMT_UNKNOWN || width == 0 || height == 0) return true;
  if (width < 0 || height < 0) return false;
  const TPixelFormatInformation& r = PixelFormatRow(picture.pixel_format);
  std::fill(std::begin(picture.data), std::end(picture.data), nullptr);
  std::fill(std::begin(picture.linesize), std::end(picture.linesize), 0);
  picture.width = picture.height = 0;
  picture.main_alpha = 0;
  if (r.pixel_type == PT_PLANAR && r.nb_planes != 2 && r.nb_planes != 3) return false;

  TLayout layout;
  bool ok = false;
  if (PlanLayout(r, width, height, exactWidth, layout)) {
    picture.data[0] = AllocPictureBlock(size_t(layout.bufferSize + kSlack));
    ok = picture.data[0] != nullptr;
  }
  if (ok) {
    picture.buffer_size = int32_t(layout.bufferSize);
    for (int i = 0; i < layout.planes; ++i) {
      picture.data[i] = picture.data[0] + layout.planeOffset[i];
      picture.linesize[i] = int32_t(layout.stride[i]);
    }
  }
  picture.width = width;
  picture.height = height;
  picture.own_buffer = true;
  if (withAlpha && ok) AddAlphaPlane(picture, r);
  return ok;
}

void FreePicture(TQelPictureBase& picture) {
  if (picture.own_buffer) {
    const TPixelFormatInformation& r = PixelFormatRow(picture.pixel_format);
    FreePictureBlock(picture.data[0]);
    // Alpha has a block of its own only when it is not one of the main planes (or inside them).
    if (r.alpha_plane >= r.nb_planes) FreePictureBlock(picture.data[r.alpha_plane]);
  }
  std::fill(std::begin(picture.data), std::end(picture.data), nullptr);
  std::fill(std::begin(picture.linesize), std::end(picture.linesize), 0);
  picture.width = picture.height = 0;
  picture.buffer_size = 0;
  picture.own_buffer = false;
}

void ClearPicture(TQelPictureBase& picture) { std::memset(&picture, 0, sizeof picture); }

const TPixelFormatInformation& PixelFormatInfo(const TQelPictureBase& picture) {
  return PixelFormatRow(picture.pixel_format);
}

int32_t PictureFFmpegFormat(const TQelPictureBase& picture) { return PixelFormatInfo(picture).ff_pixfmt; }

bool PictureHasAlpha(const TQelPictureBase& picture) {
  const TPixelFormatInformation& r = PixelFormatInfo(picture);
  if (r.alpha_plane < 0) return false;
  if (r.alpha_plane >= r.nb_planes) return picture.data[r.alpha_plane] != nullptr;
  // Alpha inside the pixels: only packed layouts with a whole alpha component (not the
  // palette plane, not the unused bits of the 4:4:4 layouts).
  return r.pixel_type == PT_PACKED && r.nb_channels == 4 && r.cbits >= 8 && picture.data[0] != nullptr;
}

uint8_t* PicturePixelPtr(const TQelPictureBase& picture, uint32_t plane, uint32_t x, uint32_t y) {
  plane &= 3;
  uint8_t* p = picture.data[plane];
  if (!p) return nullptr;
  const TPixelFormatInformation& r = PixelFormatInfo(picture);
  const ptrdiff_t stride = picture.linesize[plane];
  if (plane == 0 || plane == 3) {
    const int bytes = SampleBytesOfPlane(r, plane);
    const ptrdiff_t column = bytes ? ptrdiff_t(x) * bytes : ptrdiff_t(uint64_t(x) * r.bpp / 8);
    return p + ptrdiff_t(y) * stride + column;
  }
  // Chroma; the two-plane formats keep both components of a sample side by side.
  const ptrdiff_t sample = ptrdiff_t(x >> r.x_chroma_shift) * PlanarSampleBytes(r) * (r.nb_planes == 2 ? 2 : 1);
  return p + ptrdiff_t(y >> r.y_chroma_shift) * stride + sample;
}

TRect PictureRect(const TQelPictureBase& picture) { return {0, 0, picture.width, picture.height}; }

void OffsetPicture(TQelPictureBase& picture, uint32_t x, uint32_t y) {
  const TPixelFormatInformation& r = PixelFormatInfo(picture);
  if (r.pixel_type == PT_HW) return;
  uint8_t* moved[4] = {};
  for (uint32_t i = 0; i < 4; ++i) moved[i] = PicturePixelPtr(picture, i, x, y);
  if (r.pixel_type == PT_PLANAR) {
    std::copy(std::begin(moved), std::end(moved), picture.data);
    return;
  }
  // The palette stays; a separate alpha plane moves with the pixels.
  picture.data[0] = moved[0];
  if (r.alpha_plane >= r.nb_planes) picture.data[r.alpha_plane] = moved[r.alpha_plane];
}

void CropPicture(TQelPictureBase& picture, const TRect& rect) {
  const TRect whole = PictureRect(picture);
  TRect cut{std::max(rect.left, whole.left), std::max(rect.top, whole.top), std::min(rect.right, whole.right),
            std::min(rect.bottom, whole.bottom)};
  if (cut.IsEmpty()) cut = {};
  OffsetPicture(picture, uint32_t(cut.left), uint32_t(cut.top));
  picture.width = std::min(picture.width, cut.Width());
  picture.height = std::min(picture.height, cut.Height());
}

TRect ChromaRect(const TQelPictureBase& picture, const TRect& rect) {
  const TPixelFormatInformation& r = PixelFormatInfo(picture);
  const int xs = r.x_chroma_shift, ys = r.y_chroma_shift;
  return {rect.left >> xs, rect.top >> ys, rect.right >> xs, rect.bottom >> ys};
}

void RgbColorToYuv(uint8_t red, uint8_t green, uint8_t blue, bool fullRange, uint8_t& y, uint8_t& u, uint8_t& v) {
  // The SMPTE 170M rows, in single precision; each term is rounded on its own, so white
  // comes out slightly tinted (limited 235/130/131, full 255/131/130).
  struct TRow {
    float r, g, b;
  };
  static constexpr TRow kFull[3] = {{0.299f, 0.587f, 0.114f}, {-0.169f, -0.331f, 0.5f}, {0.5f, -0.419f, -0.0813f}};
  static constexpr TRow kLimited[3] = {{0.25678822f, 0.5041294f, 0.09790588f},
                                       {-0.14779216f, -0.28946275f, 0.4372549f},
                                       {0.4372549f, -0.3664196f, -0.07083529f}};
  const TRow* rows = fullRange ? kFull : kLimited;
  auto term = [](float c, uint8_t x) { return int(std::trunc(c * float(x) + 0.5f)); };
  auto sum = [&](const TRow& row, int offset) {
    return uint8_t(std::clamp(term(row.r, red) + term(row.g, green) + term(row.b, blue) + offset, 0, 255));
  };
  y = sum(rows[0], fullRange ? 0 : 16);
  u = sum(rows[1], 128);
  v = sum(rows[2], 128);
}
