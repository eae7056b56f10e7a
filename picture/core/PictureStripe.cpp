#include "picture/core/PictureStripe.h"

#include "picture/core/LevelTables.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace {

// The stripe's lines in a plane of vertical shift ys, kept inside both pictures. Stripes
// tile: each takes the chroma lines that start inside it, and the stripe that reaches the
// last line also takes a last chroma line that is shared with no further stripe.
struct TLines {
  int32_t first = 0, count = 0;
};

TLines StripeLines(const TQelPictureBase& src, const TQelPictureBase& dst, int32_t start, int32_t count, int ys) {
  const int32_t height = std::min(src.height, dst.height);
  const int64_t begin = std::max<int64_t>(start, 0), end = std::min<int64_t>(int64_t(start) + count, height);
  if (end <= begin) return {};
  const int64_t last = end == height ? -((-end) >> ys) : end >> ys;
  return {int32_t(begin >> ys), int32_t(std::max<int64_t>(last - (begin >> ys), 0))};
}

// Bytes a line may take in both planes.
size_t LineBytes(const TQelPictureBase& src, const TQelPictureBase& dst, int plane, int64_t want) {
  const int64_t room = std::min(std::abs(int64_t(src.linesize[plane])), std::abs(int64_t(dst.linesize[plane])));
  return size_t(std::max<int64_t>(std::min(want, room), 0));
}

template <class F>
void ForStripe(const TQelPictureBase& src, TQelPictureBase& dst, int plane, TLines lines, F&& each) {
  for (int32_t y = 0; y < lines.count; ++y) {
    const int32_t line = lines.first + y;
    each(src.data[plane] + ptrdiff_t(line) * src.linesize[plane],
         dst.data[plane] + ptrdiff_t(line) * dst.linesize[plane]);
  }
}

void MapBytes(const uint8_t* s, uint8_t* d, size_t n, const TLevelTable& table) {
  for (size_t i = 0; i < n; ++i) d[i] = table[s[i]];
}

// Groups of a packed line: which bytes of a group are luma ('L'), chroma ('K') or kept ('='),
// and how many pixels a group holds.
struct TPackedLayout {
  EPixelFormat format;
  const char* bytes;
  int pixels;
};
// AYUV is V U Y A in memory, as the converters take it.
constexpr TPackedLayout kPacked[] = {
    {PFMT_YUYV422, "LKLK", 2}, {PFMT_UYVY422, "KLKL", 2}, {PFMT_UYYVYY411, "KLLKLL", 4}, {PFMT_AYUV, "KKL=", 1}};

bool RemapPlanar(const TQelPictureBase& src, TQelPictureBase& dst, const TPixelFormatInformation& r, int32_t start,
                 int32_t count) {
  if (r.cbits != 8) return false;  // the tables are for 8-bit samples
  const int64_t w = std::min(src.width, dst.width);
  const TLines luma = StripeLines(src, dst, start, count, 0);
  ForStripe(src, dst, 0, luma,
            [&](const uint8_t* s, uint8_t* d) { MapBytes(s, d, LineBytes(src, dst, 0, w), FullToLimitedLuma()); });
  const int xs = r.x_chroma_shift;
  // Two-plane formats: the whole interleaved line of both components.
  const int64_t chromaBytes = (-((-w) >> xs)) * (r.nb_planes == 2 ? 2 : 1);
  const TLines chroma = StripeLines(src, dst, start, count, r.y_chroma_shift);
  for (int plane = 1; plane < r.nb_planes && plane <= 2; ++plane)
    if (src.data[plane] && dst.data[plane])
      ForStripe(src, dst, plane, chroma, [&](const uint8_t* s, uint8_t* d) {
        MapBytes(s, d, LineBytes(src, dst, plane, chromaBytes), FullToLimitedChroma());
      });
  if (dst.data[3]) {
    const size_t n = size_t(std::max<int64_t>(std::min<int64_t>(w, std::abs(int64_t(dst.linesize[3]))), 0));
    for (int32_t y = 0; y < luma.count; ++y) {
      uint8_t* d = dst.data[3] + ptrdiff_t(luma.first + y) * dst.linesize[3];
      if (src.data[3])
        std::memcpy(d, src.data[3] + ptrdiff_t(luma.first + y) * src.linesize[3], LineBytes(src, dst, 3, w));
      else
        std::memset(d, 255, n);
    }
  }
  return true;
}

}  // namespace

bool RemapPictureLevels(const TQelPictureBase& src, TQelPictureBase& dst, int32_t startLine, int32_t count) {
  const TPixelFormatInformation& r = PixelFormatInfo(dst);
  // Planes of another layout could be shorter than this one's lines.
  if (src.pixel_format != dst.pixel_format || !src.data[0] || !dst.data[0]) return false;
  if (r.pixel_type == PT_PLANAR) return RemapPlanar(src, dst, r, startLine, count);
  const auto* layout = std::find_if(std::begin(kPacked), std::end(kPacked),
                                    [&](const TPackedLayout& l) { return l.format == dst.pixel_format; });
  if (layout == std::end(kPacked)) return false;
  const size_t groupBytes = std::strlen(layout->bytes);
  const int64_t groups = std::min(src.width, dst.width) / layout->pixels;
  const size_t groupsInLine = LineBytes(src, dst, 0, groups * int64_t(groupBytes)) / groupBytes;
  ForStripe(src, dst, 0, StripeLines(src, dst, startLine, count, 0), [&](const uint8_t* s, uint8_t* d) {
    for (size_t i = 0; i < groupsInLine * groupBytes; ++i) {
      const char kind = layout->bytes[i % groupBytes];
      d[i] = kind == 'L' ? FullToLimitedLuma()[s[i]] : kind == 'K' ? FullToLimitedChroma()[s[i]] : s[i];
    }
  });
  return true;
}

bool CopyPictureStripe(const TQelPictureBase& src, TQelPictureBase& dst, int32_t startLine, int32_t count) {
  if (src.pixel_format != dst.pixel_format) return false;
  const TPixelFormatInformation& r = PixelFormatInfo(dst);
  const int64_t w = std::min(src.width, dst.width);
  if (r.pixel_type == PT_PALETTE) {
    if (src.data[1] && dst.data[1])
      std::memcpy(dst.data[1], src.data[1], LineBytes(src, dst, 1, int64_t(4) << r.cbits));
  }
  for (int plane = 0; plane < 4; ++plane) {
    if (!src.data[plane] || !dst.data[plane] || (r.pixel_type == PT_PALETTE && plane == 1)) continue;
    const bool chroma = plane == 1 || plane == 2;
    int64_t bytes;
    if (chroma)
      bytes = (-((-w) >> r.x_chroma_shift)) * PlanarSampleBytes(r) * (r.nb_planes == 2 ? 2 : 1);
    else if (plane == 0 && r.pixel_type != PT_PLANAR)
      bytes = (w * r.bpp + 7) / 8;  // 1- and 4-bit lines end inside a byte
    else
      bytes = w * PlanarSampleBytes(r);
    const size_t n = LineBytes(src, dst, plane, bytes);
    ForStripe(src, dst, plane, StripeLines(src, dst, startLine, count, chroma ? r.y_chroma_shift : 0),
              [&](const uint8_t* s, uint8_t* d) { std::memcpy(d, s, n); });
  }
  return true;
}
