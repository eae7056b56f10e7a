#include "mediaio/rawvideo/RawVideoFormats.h"

#include "media/fourcc/FourCC.h"
#include "media/fourcc/RawPictureFormats.h"

namespace {

constexpr uint32_t Tag(const char (&s)[5]) { return MakeFourCC(s[0], s[1], s[2], s[3]); }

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
  if (codec_tag == 0) {
    const AVPixelFormat dib = DibPixelFormat(bits_per_pixel);
    return dib == AV_PIX_FMT_NONE ? AV_PIX_FMT_YUV420P : dib;
  }
  const TRawPictureFormat* row = FindRawPictureFormat(codec_tag);
  return row ? row->Format : AV_PIX_FMT_YUV420P;
}
