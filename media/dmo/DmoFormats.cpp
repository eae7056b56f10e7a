/*
 * Holds the tables and arithmetic that tie codecs, input subtypes and picture layouts together,
 * with no state beyond constant tables. DmoInputTag and DmoCodecOfTag map in opposite directions
 * and have to be kept in step, while DmoPictureSize builds on DmoStride.
 */
#include "media/dmo/DmoFormats.h"

#include <array>

namespace {

// Paired by index with kWmaIds: a position found in one array is used in the other, so an entry
// must be added to both at the same place.
constexpr uint32_t kWmaTags[] = {0x160, 0x161, 0x162, 0x163, 0xA};
constexpr AVCodecID kWmaIds[] = {AV_CODEC_ID_WMAV1, AV_CODEC_ID_WMAV2, AV_CODEC_ID_WMAPRO, AV_CODEC_ID_WMALOSSLESS,
                                 AV_CODEC_ID_WMAVOICE};

}  // namespace

std::span<const TDmoPixFmt> DmoVideoOutputFormats() {
  // Row order is the ranking: the decoder takes the offered format with the lowest index. Three
  // rows share AV_PIX_FMT_YUV420P, so only the subtype tells how the chroma is arranged.
  static const std::array<TDmoPixFmt, 10> rows{{
      {MediaSubtype(FourCcCode("I420")), FourCcCode("I420"), AV_PIX_FMT_YUV420P, 12, "YUV 420 Planar"},
      {MediaSubtype(FourCcCode("YV12")), FourCcCode("YV12"), AV_PIX_FMT_YUV420P, 12, "YVU 420 Planar"},
      {MediaSubtype(FourCcCode("YUY2")), FourCcCode("YUY2"), AV_PIX_FMT_YUYV422, 16, "YUYV 422 Packed"},
      {MediaSubtype(FourCcCode("NV12")), FourCcCode("NV12"), AV_PIX_FMT_YUV420P, 12, "YUV 420 Planar"},
      {MediaSubtype(FourCcCode("UYVY")), FourCcCode("UYVY"), AV_PIX_FMT_UYVY422, 16, "UYVY 422"},
      {MEDIASUBTYPE_RGB24, 0, AV_PIX_FMT_BGR24, 24, "BGR 24"},
      {MEDIASUBTYPE_RGB32, 0, AV_PIX_FMT_BGRA, 32, "RGBA 32"},
      {MEDIASUBTYPE_RGB8, 0, AV_PIX_FMT_RGB8, 8, "RGB 8"},
      {MEDIASUBTYPE_RGB555, 0, AV_PIX_FMT_RGB555LE, 16, "RGB 555"},
      {MEDIASUBTYPE_RGB565, 0, AV_PIX_FMT_RGB565LE, 16, "RGB 565"},
  }};
  return rows;
}

uint32_t DmoInputTag(AVCodecID id, bool& known) {
  known = true;
  switch (id) {
    case AV_CODEC_ID_VC1: return FourCcCode("WVC1");
    case AV_CODEC_ID_WMV3: return FourCcCode("WMV3");
    case AV_CODEC_ID_VC1IMAGE: return FourCcCode("WVP2");
    case AV_CODEC_ID_MSS2: return FourCcCode("MSS2");
    default: break;
  }
  for (size_t i = 0; i < std::size(kWmaIds); ++i)
    if (kWmaIds[i] == id) return kWmaTags[i];
  known = false;
  return FourCcCode("WVC1");
}

AVCodecID DmoCodecOfTag(uint32_t tag) {
  if (tag == FourCcCode("WVC1")) return AV_CODEC_ID_VC1;
  if (tag == FourCcCode("WMV3")) return AV_CODEC_ID_WMV3;
  if (tag == FourCcCode("WVP2")) return AV_CODEC_ID_VC1IMAGE;
  // This mapping goes one way: DmoInputTag reports AV_CODEC_ID_WMV3IMAGE as unknown.
  if (tag == FourCcCode("WMVP")) return AV_CODEC_ID_WMV3IMAGE;
  if (tag == FourCcCode("MSS2")) return AV_CODEC_ID_MSS2;
  for (size_t i = 0; i < std::size(kWmaTags); ++i)
    if (kWmaTags[i] == tag) return kWmaIds[i];
  return AV_CODEC_ID_NONE;
}

// Packed rows round up to a multiple of 4 bytes and planar luma to an even count: width 5 gives 6
// for YUV420P, 12 for YUYV422 and 16 for BGR24.
int DmoStride(AVPixelFormat fmt, int width) {
  switch (fmt) {
    case AV_PIX_FMT_YUV420P: return (width + 1) & ~1;
    case AV_PIX_FMT_YUYV422:
    case AV_PIX_FMT_UYVY422:
    case AV_PIX_FMT_RGB565LE:
    case AV_PIX_FMT_RGB555LE: return (2 * width + 3) & ~3;
    case AV_PIX_FMT_BGR24: return (3 * width + 3) & ~3;
    case AV_PIX_FMT_RGB8: return (width + 3) & ~3;
    case AV_PIX_FMT_BGRA: return 4 * width;
    default: return 0;
  }
}

size_t DmoPictureSize(const TDmoPixFmt& row, int width, int height) {
  const size_t luma = size_t(DmoStride(row.pix_fmt, width)) * size_t(height);
  // The two chroma planes together add half the luma: 640x480 takes 307200 + 153600 = 460800
  // bytes.
  return row.pix_fmt == AV_PIX_FMT_YUV420P ? luma + luma / 2 : luma;
}
