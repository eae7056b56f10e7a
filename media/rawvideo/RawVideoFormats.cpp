#include "media/rawvideo/RawVideoFormats.h"

#include "media/fourcc/FourCC.h"

namespace {

constexpr uint32_t Tag(const char (&s)[5]) { return MakeFourCC(s[0], s[1], s[2], s[3]); }

struct TTagFormat {
  uint32_t tag;
  AVPixelFormat format;
};

constexpr TTagFormat kByTag[] = {
    {Tag("I420"), AV_PIX_FMT_YUV420P},
    {Tag("IYUV"), AV_PIX_FMT_YUV420P},
    {Tag("YV12"), AV_PIX_FMT_YUV420P},
    {Tag("YUV9"), AV_PIX_FMT_YUV410P},
    {Tag("Y41B"), AV_PIX_FMT_YUV411P},
    {Tag("Y42B"), AV_PIX_FMT_YUV422P},
    {Tag("Y800"), AV_PIX_FMT_GRAY8},
    {Tag("  Y8"), AV_PIX_FMT_GRAY8},
    {Tag("GREY"), AV_PIX_FMT_GRAY8},
    {Tag("YUY2"), AV_PIX_FMT_YUYV422},
    {Tag("Y422"), AV_PIX_FMT_YUYV422},
    {Tag("UYVY"), AV_PIX_FMT_UYVY422},
    {Tag("HDYC"), AV_PIX_FMT_UYVY422},
    {Tag("2vuy"), AV_PIX_FMT_UYVY422},
    {Tag("AVUI"), AV_PIX_FMT_UYVY422},
    {MakeFourCC('R', 'G', 'B', 15), AV_PIX_FMT_RGB555LE},
    {MakeFourCC('B', 'G', 'R', 15), AV_PIX_FMT_BGR555LE},
    {MakeFourCC('R', 'G', 'B', 16), AV_PIX_FMT_RGB565LE},
    {MakeFourCC('B', 'G', 'R', 16), AV_PIX_FMT_BGR565LE},
};

AVPixelFormat AviFormat(int bits) {
  switch (bits) {
    case 4:
    case 8: return AV_PIX_FMT_PAL8;
    case 15:
    case 16: return AV_PIX_FMT_RGB555LE;
    case 24: return AV_PIX_FMT_BGR24;
    case 32: return AV_PIX_FMT_BGRA;
    default: return AV_PIX_FMT_YUV420P;
  }
}

AVPixelFormat MovFormat(int bits) {
  switch (bits) {
    case 4:
    case 8: return AV_PIX_FMT_PAL8;
    case 16: return AV_PIX_FMT_BGR555LE;
    case 24: return AV_PIX_FMT_RGB24;
    case 32: return AV_PIX_FMT_RGBA;
    default: return AV_PIX_FMT_YUV420P;
  }
}

}  // namespace

AVPixelFormat GuessRawPixelFormat(uint32_t codec_tag, int bits_per_pixel) {
  if (codec_tag == Tag("raw ")) return MovFormat(bits_per_pixel);
  if (codec_tag == 0) return AviFormat(bits_per_pixel);
  for (const TTagFormat& row : kByTag)
    if (row.tag == codec_tag) return row.format;
  return AV_PIX_FMT_YUV420P;
}
