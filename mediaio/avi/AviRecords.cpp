/*
 * Decodes the header records of an AVI file from raw bytes into plain structs, each field read at
 * its fixed little-endian offset, so neither struct padding nor host byte order matters. A field
 * that doesn't lie wholly within the given bytes becomes zero, which lets a short header decode
 * without a length check.
 */
#include "mediaio/avi/AviRecords.h"

namespace avi {

TAviMainHeader TAviMainHeader::From(std::span<const uint8_t> b) {
  TAviMainHeader h;
  h.dwMicroSecPerFrame = Le32(b, 0);
  h.dwMaxBytesPerSec = Le32(b, 4);
  h.dwPaddingGranularity = Le32(b, 8);
  h.dwFlags = Le32(b, 12);
  h.dwTotalFrames = Le32(b, 16);
  h.dwInitialFrames = Le32(b, 20);
  h.dwStreams = Le32(b, 24);
  h.dwSuggestedBufferSize = Le32(b, 28);
  h.dwWidth = Le32(b, 32);
  h.dwHeight = Le32(b, 36);
  return h;
}

TAviStreamHeader TAviStreamHeader::From(std::span<const uint8_t> b) {
  TAviStreamHeader h;
  h.fccType = Le32(b, 0);
  h.fccHandler = Le32(b, 4);
  h.dwFlags = Le32(b, 8);
  h.wPriority = Le16(b, 12);
  h.wLanguage = Le16(b, 14);
  h.dwInitialFrames = Le32(b, 16);
  h.dwScale = Le32(b, 20);
  h.dwRate = Le32(b, 24);
  h.dwStart = Le32(b, 28);
  h.dwLength = Le32(b, 32);
  h.dwSuggestedBufferSize = Le32(b, 36);
  h.dwQuality = Le32(b, 40);
  h.dwSampleSize = Le32(b, 44);
  return h;
}

TBitmapInfo TBitmapInfo::From(std::span<const uint8_t> b) {
  TBitmapInfo h;
  h.biSize = Le32(b, 0);
  // Width and height are signed in the format; a negative height marks a top-down picture and must
  // survive the conversion.
  h.biWidth = static_cast<int32_t>(Le32(b, 4));
  h.biHeight = static_cast<int32_t>(Le32(b, 8));
  // Offset 12 holds the plane count, which is not kept, hence the jump from 8 to 14.
  h.biBitCount = Le16(b, 14);
  h.biCompression = Le32(b, 16);
  h.biSizeImage = Le32(b, 20);
  return h;
}

TWaveFormat TWaveFormat::From(std::span<const uint8_t> b) {
  TWaveFormat w;
  w.wFormatTag = Le16(b, 0);
  w.nChannels = Le16(b, 2);
  w.nSamplesPerSec = Le32(b, 4);
  w.nAvgBytesPerSec = Le32(b, 8);
  w.nBlockAlign = Le16(b, 12);
  w.wBitsPerSample = Le16(b, 14);
  // A 16-byte format header ends before this field, so cbSize is then zero.
  w.cbSize = Le16(b, 16);
  return w;
}

}  // namespace avi
