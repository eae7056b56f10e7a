// Our conversions beside libswscale (bit-exact, accurate rounding) and libyuv on the same
// pairs. The fixtures keep chroma flat over each compared block, since the libraries site
// and interpolate chroma differently.
#include "picture/convert/RgbToYuvTable.h"
#include "picture/convert/YuvToRgbTable.h"
#include "picture/convert/YuvToYuvConverter.h"
#include "picture/convert/tests/PictureFixture.h"

#include <gtest/gtest.h>
#include <libyuv.h>

extern "C" {
#include <libswscale/swscale.h>
}

#include <cstdlib>
#include <vector>

namespace {

// The largest differences allowed, in LSB, and why they exceed 1:
// - YUV to RGB: the tables round the chroma offset to a whole luma step before the luma
//   gain, so ours lies up to 1.1 from the exact result; libswscale's accurate path alone
//   lies up to 1.5 from it (2.5 for BT.709 limited at strong chroma), on the other side.
// - libyuv holds its BT.709 limited-range blue gain to 7 bits (2.0 for 2.11): up to 9 LSB
//   off at strong blue, so that pair is left out (-1).
// - RGB to YUV: every colour component's share is rounded on its own (the tables), which
//   puts a sum up to 1 from the exactly rounded one; the anchors round once.
struct TStandard {
  const char* name;
  TYUVStandard ours;
  int sws;
  bool full;
  const libyuv::YuvConstants* yuv;
  int yuvToRgbSwscale, yuvToRgbLibyuv, rgbToYuvSwscale, rgbToYuvLibyuv;
};

const TStandard kStandards[] = {
    {"BT.601 limited", YUVSTD_SMPTE_170M, SWS_CS_ITU601, false, &libyuv::kYuvI601Constants, 2, 2, 2, 2},
    {"BT.601 full", YUVSTD_SMPTE_170M, SWS_CS_ITU601, true, &libyuv::kYuvJPEGConstants, 2, 2, 2, 2},
    {"BT.709 limited", YUVSTD_ITU_709, SWS_CS_ITU709, false, &libyuv::kYuvH709Constants, 3, -1, 2, -1},
    {"BT.709 full", YUVSTD_ITU_709, SWS_CS_ITU709, true, &libyuv::kYuvF709Constants, 2, 1, 2, -1},
};

constexpr int32_t kBand = 8;  // lines of one flat-chroma band
constexpr uint8_t kChroma[] = {48, 64, 90, 110, 128, 146, 170, 192, 208};
constexpr int32_t kWidth = 256;
constexpr int32_t kHeight = kBand * 81;

// Runs libswscale on whole pictures of the same size.
void Swscale(const TStandard& s, AVPixelFormat from, const TQelPictureBase& src, AVPixelFormat to,
             const TQelPictureBase& dst, bool yuvSource) {
  SwsContext* ctx = sws_getContext(src.width, src.height, from, dst.width, dst.height, to,
                                   SWS_BITEXACT | SWS_ACCURATE_RND | SWS_POINT, nullptr, nullptr, nullptr);
  ASSERT_NE(ctx, nullptr);
  const int* table = sws_getCoefficients(s.sws);
  const int yuvRange = s.full ? 1 : 0;
  sws_setColorspaceDetails(ctx, table, yuvSource ? yuvRange : 1, table, yuvSource ? 1 : yuvRange, 0, 1 << 16, 1 << 16);
  sws_scale(ctx, src.data, src.linesize, 0, src.height, dst.data, dst.linesize);
  sws_freeContext(ctx);
}

// Y runs over every value along a line; U and V are constant per band.
void FillYuvBands(TTestPicture& p) {
  for (int32_t line = 0; line < kHeight; ++line) {
    for (int32_t x = 0; x < kWidth; ++x) {
      p.At(0, x, line) = static_cast<uint8_t>(line & 1 ? 255 - x : x);
    }
  }
  const int32_t chromaLines = kHeight >> PixelFormatRow((*p).pixel_format).y_chroma_shift;
  const int32_t chromaWidth = kWidth >> PixelFormatRow((*p).pixel_format).x_chroma_shift;
  for (int32_t line = 0; line < chromaLines; ++line) {
    const int32_t band = line * kHeight / chromaLines / kBand;
    for (int32_t x = 0; x < chromaWidth; ++x) {
      p.At(1, x, line) = kChroma[band % 9];
      p.At(2, x, line) = kChroma[band / 9];
    }
  }
}

// The largest difference over the inner lines of each band.
int MaxBandDifference(const TTestPicture& a, const TTestPicture& b, int plane, int32_t bytes, int32_t lines) {
  int worst = 0;
  const int32_t band = kBand * lines / kHeight;
  for (int32_t line = 0; line < lines; ++line) {
    const int32_t inBand = line % band;
    if (band > 2 && (inBand == 0 || inBand == band - 1)) {
      continue;
    }
    for (int32_t x = 0; x < bytes; ++x) {
      worst = std::max(worst, std::abs(a.At(plane, x, line) - b.At(plane, x, line)));
    }
  }
  return worst;
}

TEST(ConversionAnchors, Yuv420ToBgraAgreesWithSwscaleAndLibyuv) {
  for (const TStandard& s : kStandards) {
    SCOPED_TRACE(s.name);
    TTestPicture src(s.full ? PFMT_YUVJ420P : PFMT_YUV420P, kWidth, kHeight);
    FillYuvBands(src);
    TTestPicture ours(PFMT_BGRA32, kWidth, kHeight), sws(PFMT_BGRA32, kWidth, kHeight),
        yuv(PFMT_BGRA32, kWidth, kHeight);
    TYUVToRGBTable converter((*src).pixel_format, PFMT_BGRA32, 0, 1, 1, s.ours);
    ASSERT_TRUE(converter.Ready());
    converter.Convert(*src, *ours, 0, kHeight);
    Swscale(s, AV_PIX_FMT_YUV420P, *src, AV_PIX_FMT_BGRA, *sws, true);
    libyuv::I420ToARGBMatrix(src.Line(0, 0), (*src).linesize[0], src.Line(1, 0), (*src).linesize[1], src.Line(2, 0),
                             (*src).linesize[2], yuv.Line(0, 0), (*yuv).linesize[0], s.yuv, kWidth, kHeight);
    EXPECT_LE(MaxBandDifference(ours, sws, 0, 4 * kWidth, kHeight), s.yuvToRgbSwscale);
    if (s.yuvToRgbLibyuv >= 0) {
      EXPECT_LE(MaxBandDifference(ours, yuv, 0, 4 * kWidth, kHeight), s.yuvToRgbLibyuv);
    }
  }
}

// 2x2 blocks of one colour, so that every way of averaging chroma gives the same sample.
void FillRgbBlocks(TTestPicture& p, int32_t bytesPerPixel) {
  uint32_t seed = 7;
  for (int32_t line = 0; line < kHeight; line += 2) {
    for (int32_t x = 0; x < kWidth; x += 2) {
      uint8_t colour[4];
      for (uint8_t& c : colour) {
        seed = seed * 1664525u + 1013904223u;
        c = static_cast<uint8_t>(seed >> 24);
        if (seed >> 30 == 0) {
          c = (seed >> 29) & 1 ? 255 : 0;
        }
      }
      for (int32_t dy = 0; dy < 2; ++dy) {
        for (int32_t dx = 0; dx < 2; ++dx) {
          std::copy_n(colour, bytesPerPixel, p.Line(0, line + dy) + ptrdiff_t{x + dx} * bytesPerPixel);
        }
      }
    }
  }
}

TEST(ConversionAnchors, RgbToYuv420AgreesWithSwscaleAndLibyuv) {
  struct TSource {
    EPixelFormat ours;
    AVPixelFormat ff;
    int32_t bytes;
  };
  for (const TSource& source : {TSource{PFMT_BGRA32, AV_PIX_FMT_BGRA, 4}, TSource{PFMT_RGB24, AV_PIX_FMT_RGB24, 3}}) {
    for (const TStandard& s : kStandards) {
      SCOPED_TRACE(std::string(s.name) + " from " + PixelFormatRow(source.ours).name);
      TTestPicture src(source.ours, kWidth, kHeight);
      FillRgbBlocks(src, source.bytes);
      const EPixelFormat to = s.full ? PFMT_YUVJ420P : PFMT_YUV420P;
      TTestPicture ours(to, kWidth, kHeight), sws(to, kWidth, kHeight), yuv(to, kWidth, kHeight);
      TRGBToYUVTable converter(source.ours, to, s.ours);
      ASSERT_TRUE(converter.Ready());
      converter.Convert(*src, *ours, 0, kHeight);
      Swscale(s, source.ff, *src, AV_PIX_FMT_YUV420P, *sws, false);
      for (int plane = 0; plane < 3; ++plane) {
        const int32_t shift = plane ? 1 : 0;
        EXPECT_LE(MaxBandDifference(ours, sws, plane, kWidth >> shift, kHeight >> shift), s.rgbToYuvSwscale)
            << "plane " << plane;
      }
      if (s.rgbToYuvLibyuv < 0) {
        continue;  // libyuv makes BT.601 only
      }
      const auto run = source.bytes == 4 ? (s.full ? libyuv::ARGBToJ420 : libyuv::ARGBToI420)
                                         : (s.full ? libyuv::RAWToJ420 : libyuv::RAWToI420);
      run(src.Line(0, 0), (*src).linesize[0], yuv.Line(0, 0), (*yuv).linesize[0], yuv.Line(1, 0), (*yuv).linesize[1],
          yuv.Line(2, 0), (*yuv).linesize[2], kWidth, kHeight);
      for (int plane = 0; plane < 3; ++plane) {
        const int32_t shift = plane ? 1 : 0;
        EXPECT_LE(MaxBandDifference(ours, yuv, plane, kWidth >> shift, kHeight >> shift), s.rgbToYuvLibyuv)
            << "plane " << plane;
      }
    }
  }
}

}  // namespace
