/*
 * Maps FourCC tags and DIB bit depths to FFmpeg pixel formats, the former by a linear search of a
 * constant table. The rows it hands out live as long as the program and are not to be freed.
 */
#include "media/fourcc/RawPictureFormats.h"

#include "media/fourcc/FourCC.h"

namespace {

// The array type takes exactly four characters and the terminator, so a literal of another length
// does not compile.
constexpr uint32_t Tag(const char (&s)[5]) { return MakeFourCC(s[0], s[1], s[2], s[3]); }

// In the first four rows the last byte is the number 15 or 16, not a character, so Tag cannot
// spell them.
constexpr TRawPictureFormat kByTag[] = {
    {MakeFourCC('R', 'G', 'B', 15), AV_PIX_FMT_RGB555LE, true},
    {MakeFourCC('B', 'G', 'R', 15), AV_PIX_FMT_BGR555LE, true},
    {MakeFourCC('R', 'G', 'B', 16), AV_PIX_FMT_RGB565LE, true},
    {MakeFourCC('B', 'G', 'R', 16), AV_PIX_FMT_BGR565LE, true},
    {Tag("Y800"), AV_PIX_FMT_GRAY8, true},
    {Tag("  Y8"), AV_PIX_FMT_GRAY8, true},
    {Tag("GREY"), AV_PIX_FMT_GRAY8, false},
    {Tag("I420"), AV_PIX_FMT_YUV420P, true},
    {Tag("YV12"), AV_PIX_FMT_YUV420P, true},
    {Tag("IYUV"), AV_PIX_FMT_YUV420P, true},
    {Tag("Y411"), AV_PIX_FMT_YUV411P, true},
    {Tag("Y41B"), AV_PIX_FMT_YUV411P, true},
    {Tag("P422"), AV_PIX_FMT_YUV422P, true},
    {Tag("Y42B"), AV_PIX_FMT_YUV422P, true},
    {Tag("V422"), AV_PIX_FMT_UYVY422, true},
    {Tag("HDYC"), AV_PIX_FMT_UYVY422, true},
    {Tag("AVUI"), AV_PIX_FMT_UYVY422, true},
    {Tag("UYVY"), AV_PIX_FMT_UYVY422, true},
    {Tag("2vuy"), AV_PIX_FMT_UYVY422, true},
    {Tag("Y422"), AV_PIX_FMT_YUYV422, true},
    {Tag("YUY2"), AV_PIX_FMT_YUYV422, true},
    {Tag("YVU9"), AV_PIX_FMT_YUV410P, true},
    {Tag("YUV9"), AV_PIX_FMT_YUV410P, true},
};

}  // namespace

// Matches all four bytes exactly, case and blanks included; no tag occurs twice, so the order of
// the rows does not matter.
const TRawPictureFormat* FindRawPictureFormat(uint32_t tag) {
  for (const TRawPictureFormat& row : kByTag)
    if (row.Tag == tag) return &row;
  return nullptr;
}

AVPixelFormat DibPixelFormat(int bits) {
  switch (bits) {
    case 4:
    case 8: return AV_PIX_FMT_PAL8;
    case 15:
    case 16: return AV_PIX_FMT_RGB555LE;
    // DIBs store blue first, hence BGR order here and at 32 bits.
    case 24: return AV_PIX_FMT_BGR24;
    case 32: return AV_PIX_FMT_BGRA;
    default: return AV_PIX_FMT_NONE;
  }
}
