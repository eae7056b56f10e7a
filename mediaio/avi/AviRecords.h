#pragma once
// The AVI and OpenDML records as the demuxer keeps them, and one entry of its packet
// lists. Header records are decoded field by field from their little-endian bytes.

#include <array>
#include <cstdint>
#include <span>

#include "media/fourcc/FourCC.h"

namespace avi {

constexpr uint32_t kRiff = MakeFourCC('R', 'I', 'F', 'F');
constexpr uint32_t kList = MakeFourCC('L', 'I', 'S', 'T');
constexpr uint32_t kJunk = MakeFourCC('J', 'U', 'N', 'K');
constexpr uint32_t kAviForm = MakeFourCC('A', 'V', 'I', ' ');
constexpr uint32_t kAvixForm = MakeFourCC('A', 'V', 'I', 'X');
constexpr uint32_t kAviForm19 = MakeFourCC('A', 'V', 'I', '\x19');

// Little-endian fields of a header copy; bytes past its end read as zero.
inline uint32_t Le16(std::span<const uint8_t> b, size_t at) {
  return at + 2 <= b.size() ? uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 : 0;
}
inline uint32_t Le32(std::span<const uint8_t> b, size_t at) {
  return at + 4 <= b.size() ? Le16(b, at) | Le16(b, at + 2) << 16 : 0;
}

// The AVI main header (avih), 56 bytes.
struct TAviMainHeader {
  uint32_t dwMicroSecPerFrame = 0, dwMaxBytesPerSec = 0, dwPaddingGranularity = 0, dwFlags = 0, dwTotalFrames = 0,
           dwInitialFrames = 0, dwStreams = 0, dwSuggestedBufferSize = 0, dwWidth = 0, dwHeight = 0;
  static TAviMainHeader From(std::span<const uint8_t> b);
};

// The AVI stream header (strh), 56 bytes.
struct TAviStreamHeader {
  uint32_t fccType = 0, fccHandler = 0, dwFlags = 0;
  uint32_t wPriority = 0, wLanguage = 0;
  uint32_t dwInitialFrames = 0, dwScale = 0, dwRate = 0, dwStart = 0, dwLength = 0, dwSuggestedBufferSize = 0,
           dwQuality = 0, dwSampleSize = 0;
  static TAviStreamHeader From(std::span<const uint8_t> b);
};

// BITMAPINFOHEADER fields the demuxer uses.
struct TBitmapInfo {
  uint32_t biSize = 0;
  int32_t biWidth = 0, biHeight = 0;
  uint32_t biBitCount = 0, biCompression = 0, biSizeImage = 0;
  static TBitmapInfo From(std::span<const uint8_t> b);
};

// WAVEFORMATEX.
struct TWaveFormat {
  uint32_t wFormatTag = 0, nChannels = 0, nSamplesPerSec = 0, nAvgBytesPerSec = 0, nBlockAlign = 0, wBitsPerSample = 0,
           cbSize = 0;
  static TWaveFormat From(std::span<const uint8_t> b);
};

// One entry of an OpenDML super index.
struct Tavi_super_index {
  uint64_t qwOffset = 0;
  uint32_t dwSize = 0, dwDuration = 0;
};

// One packet of a stream's list or of the merged table.
struct Tinternal_index {
  int64_t dts = 0;
  int64_t scaled_dts = 0;  // dts in microseconds
  int64_t file_ofs = 0;    // the data, after the chunk header
  uint32_t size = 0;
  uint8_t stream_id = 0;
  bool keyframe = false;
  bool fixed = false;  // the key-frame flag needs no more checking
  bool empty = false;  // skipped on read
  int frame = -1;      // a subtitle frame of the stream's list, read instead of the file
};

enum class TAviStreamKind : int8_t { None = -1, Video = 0, Audio = 1, Data = 2, Subtitle = 3 };

}  // namespace avi
