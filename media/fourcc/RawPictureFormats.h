#pragma once
// The pixel formats of uncompressed pictures, one table for the AVI reader and the raw
// video decoder: by the FourCC a stream names them with, and by the bit depth of a DIB
// (an AVI picture whose compression is 0).

#include <cstdint>

#include "media/ff/AvEntries.h"

struct TRawPictureFormat {
  uint32_t Tag;
  AVPixelFormat Format;
  // Whether the AVI reader takes the header's image size as the frame size.
  bool SizedByHeader;
};

// The row of tag; nullptr when the table holds none.
const TRawPictureFormat* FindRawPictureFormat(uint32_t tag);
// Little-endian 5-5-5 at 15 and 16 bits; 4- and 8-bit DIBs index a palette. NONE for
// another depth.
AVPixelFormat DibPixelFormat(int bits);
