#pragma once
// Moving a stripe of lines between two pictures of one layout.

#include "picture/core/Picture.h"

// Lines startLine .. startLine + count - 1, turning full-range levels into limited range.
// False, with nothing written, for formats it cannot remap and for two different formats.
// Both routines keep to the lines and strides of both pictures.
bool RemapPictureLevels(const TQelPictureBase& src, TQelPictureBase& dst, int32_t startLine, int32_t count);
// Copies the planes of those lines, clipped to the narrower width. False when the formats differ.
bool CopyPictureStripe(const TQelPictureBase& src, TQelPictureBase& dst, int32_t startLine, int32_t count);
