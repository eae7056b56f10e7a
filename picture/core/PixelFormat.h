#pragma once
// The pixel formats the picture code knows, and one constant row of properties per format.

#include <cstdint>

enum EPixelFormat : int32_t {
  PFMT_UNKNOWN,
  PFMT_YUV420P,
  PFMT_YUV422P,
  PFMT_YUV440P,
  PFMT_YUV444P,
  PFMT_YUV410P,
  PFMT_YUV411P,
  PFMT_NV12,
  PFMT_NV21,
  PFMT_YUYV422,
  PFMT_UYVY422,
  PFMT_UYYVYY411,
  PFMT_AYUV,
  PFMT_YUVJ420P,
  PFMT_YUVJ422P,
  PFMT_YUVJ440P,
  PFMT_YUVJ444P,
  PFMT_YUVJ411P,
  PFMT_YUV16J422P,
  PFMT_YUV16J411P,
  PFMT_ARGB64BE,
  PFMT_ARGB64LE,
  PFMT_RGB48BE,
  PFMT_RGB48LE,
  PFMT_ARGB32,
  PFMT_RGBA32,
  PFMT_ABGR32,
  PFMT_BGRA32,
  PFMT_RGB24,
  PFMT_BGR24,
  PFMT_RGB565BE,
  PFMT_RGB565LE,
  PFMT_RGB555BE,
  PFMT_RGB555LE,
  PFMT_BGR565BE,
  PFMT_BGR565LE,
  PFMT_BGR555BE,
  PFMT_BGR555LE,
  PFMT_RGB8,
  PFMT_RGB4_BYTE,
  PFMT_BGR8,
  PFMT_BGR4_BYTE,
  PFMT_RGB4,
  PFMT_BGR4,
  PFMT_GRAY16BE,
  PFMT_GRAY16LE,
  PFMT_GRAY8,
  PFMT_MONOWHITE,
  PFMT_MONOBLACK,
  PFMT_PAL16,
  PFMT_PAL8,
  PFMT_PAL4,
  PFMT_PAL2,
  PFMT_YUVPAL16,
  PFMT_YUVPAL8,
  PFMT_YUVPAL4,
  PFMT_YUVPAL2,
  PFMT_YUV420P16LE,
  PFMT_YUV420P16BE,
  PFMT_YUV422P16LE,
  PFMT_YUV422P16BE,
  PFMT_YUV444P16LE,
  PFMT_YUV444P16BE,
  PFMT_DXVA2_VLD,
  PFMT_RGB444BE,
  PFMT_RGB444LE,
  PFMT_BGR444BE,
  PFMT_BGR444LE,
  PFMT_Y400A,
  PFMT_BGR48LE,
  PFMT_BGR48BE,
  PFMT_YUV420P9LE,
  PFMT_YUV420P9BE,
  PFMT_YUV420P10LE,
  PFMT_YUV420P10BE,
};
inline constexpr int PFMT_COUNT = PFMT_YUV420P10BE + 1;

enum EColorSpace : int32_t { CS_RGB, CS_GRAY, CS_YUV, CS_YUVJ };
enum EPixelType : int32_t { PT_PLANAR, PT_PACKED, PT_PALETTE, PT_HW };

struct TPixelFormatInformation {
  const char* name;
  const char* desc;
  int32_t ff_pixfmt;  // FFmpeg's AVPixelFormat of the same layout, -1 for none
  uint8_t bpp;        // stored bits per pixel over all planes
  uint8_t nb_channels;
  uint8_t nb_planes;
  int8_t alpha_plane;    // -1 for none
  int8_t alpha_bytepos;  // byte of a packed pixel that holds alpha
  uint8_t cbits;         // bits per component; bits per index for palettes
  uint8_t x_chroma_shift;
  uint8_t y_chroma_shift;
  EColorSpace color_space;
  EPixelType pixel_type;
};

// Indexed by EPixelFormat.
extern const TPixelFormatInformation PixelFormatTable[PFMT_COUNT];

// The row of a format; the PFMT_UNKNOWN row for a value outside the enumeration.
const TPixelFormatInformation& PixelFormatRow(EPixelFormat format);

// Bytes that one sample of a planar format occupies (2 for the 9- to 16-bit formats).
int PlanarSampleBytes(const TPixelFormatInformation& row);

// FFmpeg's AVPixelFormat to ours; PFMT_UNKNOWN for the formats without a row.
EPixelFormat FFmpegPixelFormatMap(int32_t ffPixelFormat);
