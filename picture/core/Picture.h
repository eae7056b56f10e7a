#pragma once
// The picture record that the media code passes around, and the small operations on it.
// A plain record without a reference count: whoever allocates a picture frees it.

#include "picture/core/PixelFormat.h"
#include "picture/core/Rect.h"

#include <cstdint>

enum EBlendingMode : int32_t {
  BM_ALPHAIGNORE,
  BM_ALPHAMASTER,
  BM_ALPHAOVER,
  BM_ALPHAIN,
  BM_ALPHAOUT,
  BM_ALPHATOP,
  BM_ALPHAXOR,
  BM_ALPHAPLUS
};

struct TQelPictureBase {
  uint8_t* data[4];
  int32_t linesize[4];
  int32_t width;
  int32_t height;
  uint8_t main_alpha;
  EBlendingMode blend_mode;
  bool own_buffer;  // data[0] and a separately allocated alpha plane are freed with the record
  EPixelFormat pixel_format;
  int32_t buffer_size;  // main buffer without the alpha plane and without the slack
};
using PQelPictureBase = TQelPictureBase*;

// Allocates the planes in one block (plus an alpha plane of its own when asked and the
// format keeps alpha apart). False when out of memory, for hardware formats and for
// sizes a block cannot hold.
bool AllocPicture(TQelPictureBase& picture, int32_t width, int32_t height, EPixelFormat format, bool withAlpha,
                  bool exactWidth);
void FreePicture(TQelPictureBase& picture);
void ClearPicture(TQelPictureBase& picture);

// Paints the part of the rectangle that lies in the picture.
void FillPictureRect(TQelPictureBase& picture, const TRect& rect, uint8_t red, uint8_t green, uint8_t blue,
                     uint8_t alpha);

const TPixelFormatInformation& PixelFormatInfo(const TQelPictureBase& picture);
int32_t PictureFFmpegFormat(const TQelPictureBase& picture);
bool PictureHasAlpha(const TQelPictureBase& picture);
// Address of pixel (x, y)'s sample in a plane (taken modulo 4); nullptr when the plane is absent.
uint8_t* PicturePixelPtr(const TQelPictureBase& picture, uint32_t plane, uint32_t x, uint32_t y);
TRect PictureRect(const TQelPictureBase& picture);
// Views: meant for copies that do not own the buffer.
void OffsetPicture(TQelPictureBase& picture, uint32_t x, uint32_t y);
void CropPicture(TQelPictureBase& picture, const TRect& rect);
TRect ChromaRect(const TQelPictureBase& picture, const TRect& rect);

void RgbColorToYuv(uint8_t red, uint8_t green, uint8_t blue, bool fullRange, uint8_t& y, uint8_t& u, uint8_t& v);
