/*
 * Describes each pixel format by one constant row and finds rows in both directions. From our
 * format the row is a plain array index, so rows must stand in the order of the enumeration; the
 * compiler rejects surplus rows but does not notice two that are swapped. From FFmpeg's number the
 * same rows are searched by ff_pixfmt, and the position found is the format. A new format
 * therefore needs an enumerator and a row at the same position, and PFMT_COUNT must follow when it
 * becomes the last one. The rows are constant, so the lookups share no changing state.
 */
#include "picture/core/PixelFormat.h"

extern "C" {
#include <libavutil/pixfmt.h>
}

// Rows with an FFmpeg twin give FFmpeg's layout; the 9- and 10-bit rows give the two bytes
// each of their samples occupies, and the BGR48 rows, like RGB48, have no alpha.
// clang-format off
const TPixelFormatInformation PixelFormatTable[PFMT_COUNT] = {
    {"unknown", "unknown pixel format", -1, 0, 0, 0, -1, 0, 0, 0, 0, CS_RGB, PT_PLANAR},  // PFMT_UNKNOWN
    {"YUV420P", "planar YUVA 4:2:0, 12bpp, 1 Cr & Cb sample per 2x2 Y samples, optionnal Alpha", AV_PIX_FMT_YUV420P, 12, 3, 3, 3, 0, 8, 1, 1, CS_YUV, PT_PLANAR},  // PFMT_YUV420P
    {"YUV422P", "planar YUVA 4:2:2, 16bpp, 1 Cr & Cb sample per 2x1 Y samples, optionnal Alpha", AV_PIX_FMT_YUV422P, 16, 3, 3, 3, 0, 8, 1, 0, CS_YUV, PT_PLANAR},  // PFMT_YUV422P
    {"YUV440P", "planar YUVA 4:4:0, 16bpp, 1 Cr & Cb sample per 1x2 Y samples, optionnal Alpha", AV_PIX_FMT_YUV440P, 16, 3, 3, 3, 0, 8, 0, 1, CS_YUV, PT_PLANAR},  // PFMT_YUV440P
    {"YUV444P", "planar YUVA 4:4:4, 24bpp, 1 Cr & Cb sample per 1x1 Y samples, optionnal Alpha", AV_PIX_FMT_YUV444P, 24, 3, 3, 3, 0, 8, 0, 0, CS_YUV, PT_PLANAR},  // PFMT_YUV444P
    {"YUV410P", "planar YUVA 4:1:0, 9bpp, 1 Cr & Cb sample per 4x4 Y samples, optionnal Alpha", AV_PIX_FMT_YUV410P, 9, 3, 3, 3, 0, 8, 2, 2, CS_YUV, PT_PLANAR},  // PFMT_YUV410P
    {"YUV411P", "planar YUVA 4:1:1, 12bpp, 1 Cr & Cb sample per 4x1 Y samples, optionnal Alpha", AV_PIX_FMT_YUV411P, 12, 3, 3, 3, 0, 8, 2, 0, CS_YUV, PT_PLANAR},  // PFMT_YUV411P
    {"YUV420 NV12", "planar YUV 4:2:0, 12bpp, 1 plane for Y and 1 plane for the UV components, interleaved U V", AV_PIX_FMT_NV12, 12, 3, 2, 3, 0, 8, 1, 1, CS_YUV, PT_PLANAR},  // PFMT_NV12
    {"YUV420 NV21", "planar YUV 4:2:0, 12bpp, 1 plane for Y and 1 plane for the VU components, interleaved V U", AV_PIX_FMT_NV21, 12, 3, 2, 3, 0, 8, 1, 1, CS_YUV, PT_PLANAR},  // PFMT_NV21
    {"YUYV422", "packed YUV 4:2:2, 16bpp, Y0 Cb Y1 Cr", AV_PIX_FMT_YUYV422, 16, 3, 1, 3, 0, 8, 1, 0, CS_YUV, PT_PACKED},  // PFMT_YUYV422
    {"UYVY422", "packed YUV 4:2:2, 16bpp, Cb Y0 Cr Y1", AV_PIX_FMT_UYVY422, 16, 3, 1, 3, 0, 8, 1, 0, CS_YUV, PT_PACKED},  // PFMT_UYVY422
    {"UYYVYY411", "packed YUV 4:1:1, 12bpp, Cb Y0 Y1 Cr Y2 Y3", AV_PIX_FMT_UYYVYY411, 12, 3, 1, 3, 0, 8, 2, 0, CS_YUV, PT_PACKED},  // PFMT_UYYVYY411
    {"AYUV", "packed AYUV 4:4:4, 32bpp, V U Y A  V U Y A ...", -1, 32, 4, 1, 0, 0, 8, 0, 0, CS_YUV, PT_PACKED},  // PFMT_AYUV
    {"YUVJ420P", "planar YUVA 4:2:0 full scale (JPEG), 12bpp, optionnal Alpha", AV_PIX_FMT_YUVJ420P, 12, 3, 3, 3, 0, 8, 1, 1, CS_YUVJ, PT_PLANAR},  // PFMT_YUVJ420P
    {"YUVJ422P", "planar YUVA 4:2:2 full scale (JPEG), 16bpp, optionnal Alpha", AV_PIX_FMT_YUVJ422P, 16, 3, 3, 3, 0, 8, 1, 0, CS_YUVJ, PT_PLANAR},  // PFMT_YUVJ422P
    {"YUVJ440P", "planar YUVA 4:4:0 full scale (JPEG), 16bpp, optionnal Alpha", AV_PIX_FMT_YUVJ440P, 16, 3, 3, 3, 0, 8, 0, 1, CS_YUVJ, PT_PLANAR},  // PFMT_YUVJ440P
    {"YUVJ444P", "planar YUVA 4:4:4 full scale (JPEG), 24bpp, optionnal Alpha", AV_PIX_FMT_YUVJ444P, 24, 3, 3, 3, 0, 8, 0, 0, CS_YUVJ, PT_PLANAR},  // PFMT_YUVJ444P
    {"YUVJ411P", "planar YUVA 4:1:1 full scale (JPEG), 12bpp, optionnal Alpha", -1, 12, 3, 3, 3, 0, 8, 2, 0, CS_YUVJ, PT_PLANAR},  // PFMT_YUVJ411P
    {"YUV16J422P", "planar YUVA 4:2:2 full scale, 16 bits per sample, optionnal Alpha", -1, 24, 3, 3, 3, 0, 16, 1, 0, CS_YUVJ, PT_PLANAR},  // PFMT_YUV16J422P
    {"YUV16J411P", "planar YUVA 4:1:1 full scale, 16 bits per sample, optionnal Alpha", -1, 20, 3, 3, 3, 0, 16, 2, 0, CS_YUVJ, PT_PLANAR},  // PFMT_YUV16J411P
    {"ARGB64BE", "packed ARGB 16:16:16:16, 64bpp, big-endian", -1, 64, 4, 1, 0, 0, 16, 0, 0, CS_RGB, PT_PACKED},  // PFMT_ARGB64BE
    {"ARGB64LE", "packed ARGB 16:16:16:16, 64bpp, little-endian", -1, 64, 4, 1, 0, 0, 16, 0, 0, CS_RGB, PT_PACKED},  // PFMT_ARGB64LE
    {"RGB48BE", "packed RGB 16:16:16, 48bpp, big-endian", AV_PIX_FMT_RGB48BE, 48, 3, 1, 3, 0, 16, 0, 0, CS_RGB, PT_PACKED},  // PFMT_RGB48BE
    {"RGB48LE", "packed RGB 16:16:16, 48bpp, little-endian", AV_PIX_FMT_RGB48LE, 48, 3, 1, 3, 0, 16, 0, 0, CS_RGB, PT_PACKED},  // PFMT_RGB48LE
    {"ARGB32", "packed ARGB 8:8:8:8, 32bpp, A R G B  A R G B ...", AV_PIX_FMT_ARGB, 32, 4, 1, 0, 0, 8, 0, 0, CS_RGB, PT_PACKED},  // PFMT_ARGB32
    {"RGBA32", "packed RGBA 8:8:8:8, 32bpp, R G B A  R G B A ...", AV_PIX_FMT_RGBA, 32, 4, 1, 0, 3, 8, 0, 0, CS_RGB, PT_PACKED},  // PFMT_RGBA32
    {"ABGR32", "packed ABGR 8:8:8:8, 32bpp, A B G R  A B G R ...", AV_PIX_FMT_ABGR, 32, 4, 1, 0, 0, 8, 0, 0, CS_RGB, PT_PACKED},  // PFMT_ABGR32
    {"BGRA32", "packed BGRA 8:8:8:8, 32bpp, B G R A  B G R A ...", AV_PIX_FMT_BGRA, 32, 4, 1, 0, 3, 8, 0, 0, CS_RGB, PT_PACKED},  // PFMT_BGRA32
    {"RGB24", "packed RGB 8:8:8, 24bpp, R G B  R G B ...", AV_PIX_FMT_RGB24, 24, 3, 1, 3, 0, 8, 0, 0, CS_RGB, PT_PACKED},  // PFMT_RGB24
    {"BGR24", "packed RGB 8:8:8, 24bpp, B G R  B G R ...", AV_PIX_FMT_BGR24, 24, 3, 1, 3, 0, 8, 0, 0, CS_RGB, PT_PACKED},  // PFMT_BGR24
    {"RGB565BE", "packed RGB 5:6:5, 16bpp, (msb)5R 6G 5B(lsb), big-endian", AV_PIX_FMT_RGB565BE, 16, 3, 1, 3, 0, 6, 0, 0, CS_RGB, PT_PACKED},  // PFMT_RGB565BE
    {"RGB565LE", "packed RGB 5:6:5, 16bpp, (msb)5R 6G 5B(lsb), little-endian", AV_PIX_FMT_RGB565LE, 16, 3, 1, 3, 0, 6, 0, 0, CS_RGB, PT_PACKED},  // PFMT_RGB565LE
    {"RGB555BE", "packed RGB 5:5:5, 16bpp, (msb)1X 5R 5G 5B(lsb), big-endian", AV_PIX_FMT_RGB555BE, 16, 3, 1, 3, 0, 5, 0, 0, CS_RGB, PT_PACKED},  // PFMT_RGB555BE
    {"RGB555LE", "packed RGB 5:5:5, 16bpp, (msb)1X 5R 5G 5B(lsb), little-endian", AV_PIX_FMT_RGB555LE, 16, 3, 1, 3, 0, 5, 0, 0, CS_RGB, PT_PACKED},  // PFMT_RGB555LE
    {"BGR565BE", "packed BGR 5:6:5, 16bpp, (msb)5B 6G 5R(lsb), big-endian", AV_PIX_FMT_BGR565BE, 16, 3, 1, 3, 0, 6, 0, 0, CS_RGB, PT_PACKED},  // PFMT_BGR565BE
    {"BGR565LE", "packed BGR 5:6:5, 16bpp, (msb)5B 6G 5R(lsb), little-endian", AV_PIX_FMT_BGR565LE, 16, 3, 1, 3, 0, 6, 0, 0, CS_RGB, PT_PACKED},  // PFMT_BGR565LE
    {"BGR555BE", "packed BGR 5:5:5, 16bpp, (msb)1X 5B 5G 5R(lsb), big-endian", AV_PIX_FMT_BGR555BE, 16, 3, 1, 3, 0, 5, 0, 0, CS_RGB, PT_PACKED},  // PFMT_BGR555BE
    {"BGR555LE", "packed BGR 5:5:5, 16bpp, (msb)1X 5B 5G 5R(lsb), little-endian", AV_PIX_FMT_BGR555LE, 16, 3, 1, 3, 0, 5, 0, 0, CS_RGB, PT_PACKED},  // PFMT_BGR555LE
    {"RGB8", "packed RGB 2:3:3, 8bpp, (msb)2R 3G 3B(lsb)", AV_PIX_FMT_RGB8, 8, 3, 1, 3, 0, 3, 0, 0, CS_RGB, PT_PACKED},  // PFMT_RGB8
    {"RGB4 BYTE", "packed RGB 1:2:1, 8bpp, (msb)1R 2G 1B(lsb)", AV_PIX_FMT_RGB4_BYTE, 8, 3, 1, 3, 0, 2, 0, 0, CS_RGB, PT_PACKED},  // PFMT_RGB4_BYTE
    {"BGR8", "packed BGR 2:3:3, 8bpp, (msb)2B 3G 3R(lsb)", AV_PIX_FMT_BGR8, 8, 3, 1, 3, 0, 3, 0, 0, CS_RGB, PT_PACKED},  // PFMT_BGR8
    {"BGR4 BYTE", "packed BGR 1:2:1, 8bpp, (msb)1B 2G 1R(lsb)", AV_PIX_FMT_BGR4_BYTE, 8, 3, 1, 3, 0, 2, 0, 0, CS_RGB, PT_PACKED},  // PFMT_BGR4_BYTE
    {"RGB4", "packed RGB 1:2:1 bitstream, 4bpp, (msb)1R 2G 1B(lsb)", AV_PIX_FMT_RGB4, 4, 3, 1, 3, 0, 2, 0, 0, CS_RGB, PT_PACKED},  // PFMT_RGB4
    {"BGR4", "packed BGR 1:2:1 bitstream, 4bpp, (msb)1B 2G 1R(lsb)", AV_PIX_FMT_BGR4, 4, 3, 1, 3, 0, 2, 0, 0, CS_RGB, PT_PACKED},  // PFMT_BGR4
    {"GRAY16BE", "Y, 16bpp, big-endian", AV_PIX_FMT_GRAY16BE, 16, 1, 1, 3, 0, 16, 0, 0, CS_GRAY, PT_PACKED},  // PFMT_GRAY16BE
    {"GRAY16LE", "Y, 16bpp, little-endian", AV_PIX_FMT_GRAY16LE, 16, 1, 1, 3, 0, 16, 0, 0, CS_GRAY, PT_PACKED},  // PFMT_GRAY16LE
    {"GRAY8", "Y, 8bpp", AV_PIX_FMT_GRAY8, 8, 1, 1, 3, 0, 8, 0, 0, CS_GRAY, PT_PACKED},  // PFMT_GRAY8
    {"MONOWHITE", "Y, 1bpp, 0 is white, 1 is black", AV_PIX_FMT_MONOWHITE, 1, 1, 1, 3, 0, 1, 0, 0, CS_GRAY, PT_PACKED},  // PFMT_MONOWHITE
    {"MONOBLACK", "Y, 1bpp, 0 is black, 1 is white", AV_PIX_FMT_MONOBLACK, 1, 1, 1, 3, 0, 1, 0, 0, CS_GRAY, PT_PACKED},  // PFMT_MONOBLACK
    {"RGBPAL16", "16 bit with 65536 * ARGB (4 bytes) palette", -1, 16, 4, 2, 1, 0, 16, 0, 0, CS_RGB, PT_PALETTE},  // PFMT_PAL16
    {"RGBPAL8", "8 bit with 256 * ARGB (4 bytes) palette", AV_PIX_FMT_PAL8, 8, 4, 2, 1, 0, 8, 0, 0, CS_RGB, PT_PALETTE},  // PFMT_PAL8
    {"RGBPAL4", "4 bit with 16 * ARGB (4 bytes) palette", -1, 4, 4, 2, 1, 0, 4, 0, 0, CS_RGB, PT_PALETTE},  // PFMT_PAL4
    {"RGBPAL2", "2 bit with 4 * ARGB (4 bytes) palette", -1, 2, 4, 2, 1, 0, 2, 0, 0, CS_RGB, PT_PALETTE},  // PFMT_PAL2
    {"YUVPAL16", "16 bit with 65536 * AYUV (4 bytes) palette", -1, 16, 4, 2, 1, 0, 16, 0, 0, CS_RGB, PT_PALETTE},  // PFMT_YUVPAL16
    {"YUVPAL8", "8 bit with 256 * AYUV (4 bytes) palette", -1, 8, 4, 2, 1, 0, 8, 0, 0, CS_RGB, PT_PALETTE},  // PFMT_YUVPAL8
    {"YUVPAL4", "4 bit with 16 * AYUV (4 bytes) palette", -1, 4, 4, 2, 1, 0, 4, 0, 0, CS_RGB, PT_PALETTE},  // PFMT_YUVPAL4
    {"YUVPAL2", "2 bit with 4 * AYUV (4 bytes) palette", -1, 2, 4, 2, 1, 0, 2, 0, 0, CS_RGB, PT_PALETTE},  // PFMT_YUVPAL2
    {"YUV420P16LE", "planar YUV 4:2:0, 24bpp, 16 bits per sample, little-endian", AV_PIX_FMT_YUV420P16LE, 24, 3, 3, 3, 0, 16, 1, 1, CS_YUV, PT_PLANAR},  // PFMT_YUV420P16LE
    {"YUV420P16BE", "planar YUV 4:2:0, 24bpp, 16 bits per sample, big-endian", AV_PIX_FMT_YUV420P16BE, 24, 3, 3, 3, 0, 16, 1, 1, CS_YUV, PT_PLANAR},  // PFMT_YUV420P16BE
    {"YUV422P16LE", "planar YUV 4:2:2, 32bpp, 16 bits per sample, little-endian", AV_PIX_FMT_YUV422P16LE, 32, 3, 3, 3, 0, 16, 1, 0, CS_YUV, PT_PLANAR},  // PFMT_YUV422P16LE
    {"YUV422P16BE", "planar YUV 4:2:2, 32bpp, 16 bits per sample, big-endian", AV_PIX_FMT_YUV422P16BE, 32, 3, 3, 3, 0, 16, 1, 0, CS_YUV, PT_PLANAR},  // PFMT_YUV422P16BE
    {"YUV444P16LE", "planar YUV 4:4:4, 48bpp, 16 bits per sample, little-endian", AV_PIX_FMT_YUV444P16LE, 48, 3, 3, 3, 0, 16, 0, 0, CS_YUV, PT_PLANAR},  // PFMT_YUV444P16LE
    {"YUV444P16BE", "planar YUV 4:4:4, 48bpp, 16 bits per sample, big-endian", AV_PIX_FMT_YUV444P16BE, 48, 3, 3, 3, 0, 16, 0, 0, CS_YUV, PT_PLANAR},  // PFMT_YUV444P16BE
    {"DXVA2_VLD", "HW decoding through DXVA2, contain Direct3D Surface 9", AV_PIX_FMT_DXVA2_VLD, 8, 4, 1, 0, 0, 8, 0, 0, CS_RGB, PT_HW},  // PFMT_DXVA2_VLD
    {"RGB444BE", "packed RGB 4:4:4, 16bpp, (msb)4X 4R 4G 4B(lsb), big-endian", AV_PIX_FMT_RGB444BE, 16, 4, 1, 0, 0, 4, 0, 0, CS_RGB, PT_PACKED},  // PFMT_RGB444BE
    {"RGB444LE", "packed RGB 4:4:4, 16bpp, (msb)4X 4R 4G 4B(lsb), little-endian", AV_PIX_FMT_RGB444LE, 16, 4, 1, 0, 0, 4, 0, 0, CS_RGB, PT_PACKED},  // PFMT_RGB444LE
    {"BGR444BE", "packed BGR 4:4:4, 16bpp, (msb)4X 4B 4G 4R(lsb), big-endian", AV_PIX_FMT_BGR444BE, 16, 4, 1, 0, 0, 4, 0, 0, CS_RGB, PT_PACKED},  // PFMT_BGR444BE
    {"BGR444LE", "packed BGR 4:4:4, 16bpp, (msb)4X 4B 4G 4R(lsb), little-endian", AV_PIX_FMT_BGR444LE, 16, 4, 1, 0, 0, 4, 0, 0, CS_RGB, PT_PACKED},  // PFMT_BGR444LE
    {"Y400A", "8bit gray, 8bit alpha", AV_PIX_FMT_Y400A, 16, 2, 1, 3, 0, 8, 0, 0, CS_GRAY, PT_PACKED},  // PFMT_Y400A
    {"BGR48LE", "packed BGR 16:16:16, 48bpp, little-endian", AV_PIX_FMT_BGR48LE, 48, 3, 1, 3, 0, 16, 0, 0, CS_RGB, PT_PACKED},  // PFMT_BGR48LE
    {"BGR48BE", "packed BGR 16:16:16, 48bpp, big-endian", AV_PIX_FMT_BGR48BE, 48, 3, 1, 3, 0, 16, 0, 0, CS_RGB, PT_PACKED},  // PFMT_BGR48BE
    {"YUV420P9LE", "planar YUV 4:2:0, 9 bits per sample in 16, little-endian", AV_PIX_FMT_YUV420P9LE, 24, 3, 3, 3, 0, 9, 1, 1, CS_YUV, PT_PLANAR},  // PFMT_YUV420P9LE
    {"YUV420P9BE", "planar YUV 4:2:0, 9 bits per sample in 16, big-endian", AV_PIX_FMT_YUV420P9BE, 24, 3, 3, 3, 0, 9, 1, 1, CS_YUV, PT_PLANAR},  // PFMT_YUV420P9BE
    {"YUV420P10LE", "planar YUV 4:2:0, 10 bits per sample in 16, little-endian", AV_PIX_FMT_YUV420P10LE, 24, 3, 3, 3, 0, 10, 1, 1, CS_YUV, PT_PLANAR},  // PFMT_YUV420P10LE
    {"YUV420P10BE", "planar YUV 4:2:0, 10 bits per sample in 16, big-endian", AV_PIX_FMT_YUV420P10BE, 24, 3, 3, 3, 0, 10, 1, 1, CS_YUV, PT_PLANAR},  // PFMT_YUV420P10BE
};
// clang-format on

const TPixelFormatInformation& PixelFormatRow(EPixelFormat format) {
  // Both bounds are needed because the enumeration is stored as int32_t, so a cast or a damaged
  // record can carry any number, negative ones included. Valid indexes run from 0 to 74; -1 and 75
  // both end at row 0 instead of reading outside the array. The result refers to static storage,
  // so callers may keep it and need no null check. The fallback row has no planes and 0 bits but
  // still says PT_PLANAR, so pixel_type alone does not reveal an unknown format; RemapPlanar, for
  // one, turns it away because cbits is not 8.
  return format >= 0 && format < PFMT_COUNT ? PixelFormatTable[format] : PixelFormatTable[PFMT_UNKNOWN];
}

int PlanarSampleBytes(const TPixelFormatInformation& row) { return row.cbits > 8 ? 2 : 1; }

// Compares the number with the rows one after another, so the cost grows with the table. It is not
// a full inverse of ff_pixfmt. Formats whose row holds -1, such as PFMT_AYUV or PFMT_PAL4, can
// never come out of it, and AV_PIX_FMT_YUVA420P comes out as PFMT_YUV420P, whose row leads back to
// AV_PIX_FMT_YUV420P. A caller that needs the alpha must remember the FFmpeg format and ask
// AllocPicture for the alpha plane itself, since the returned value no longer tells the two apart.
EPixelFormat FFmpegPixelFormatMap(int32_t ffPixelFormat) {
  // This test has to come before the search. FFmpeg uses -1 for no format, and the rows without an
  // FFmpeg twin hold -1 as well, so the loop would take -1 for a match and return PFMT_AYUV, the
  // first such row after the unknown one. Other negative numbers match no row and would reach the
  // same result by the slower way.
  if (ffPixelFormat < 0) return PFMT_UNKNOWN;
  // Its alpha goes to the optional alpha plane.
  if (ffPixelFormat == AV_PIX_FMT_YUVA420P) return PFMT_YUV420P;
  // Row 0 is left out because it stands for no format. The index becomes the result by a cast,
  // which is right only while rows and enumerators keep the same order: AV_PIX_FMT_NV12 fails
  // against rows 1 to 6, matches row 7, and 7 is PFMT_NV12. The first match wins, so each FFmpeg
  // format should appear in one row only; a second row with the same number could never be
  // returned, though it would still work in the other direction.
  for (int f = 1; f < PFMT_COUNT; ++f)
    if (PixelFormatTable[f].ff_pixfmt == ffPixelFormat) return static_cast<EPixelFormat>(f);
  // Reached by FFmpeg formats that have no row, such as planar GBR. Callers should test for this
  // value before they allocate, because AllocPicture returns true for PFMT_UNKNOWN and leaves the
  // picture without planes, so the failure would not show there. The opposite case exists too:
  // AV_PIX_FMT_DXVA2_VLD does get a format here, but AllocPicture refuses it, so a known format is
  // no promise that planes can be allocated.
  return PFMT_UNKNOWN;
}
