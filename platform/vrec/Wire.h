#pragma once
// Big-endian field access on command blocks and replies, bounds-checked: reads past
// the end give 0 and writes past the end are dropped, so a short CDB never overruns.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace fenwix::platform::vrec {

inline uint32_t GetBe(std::span<const uint8_t> bytes, size_t at, size_t width) {
  uint32_t value = 0;
  for (size_t i = 0; i < width; ++i) value = (value << 8) | (at + i < bytes.size() ? bytes[at + i] : 0);
  return value;
}

inline void PutBe(std::vector<uint8_t>& bytes, size_t at, size_t width, uint64_t value) {
  if (bytes.size() < at + width) bytes.resize(at + width, 0);
  for (size_t i = 0; i < width; ++i) bytes[at + width - 1 - i] = uint8_t(value >> (8 * i));
}

// A text field of width bytes, padded with spaces.
inline void PutText(std::vector<uint8_t>& bytes, size_t at, size_t width, const std::string& text) {
  if (bytes.size() < at + width) bytes.resize(at + width, 0);
  for (size_t i = 0; i < width; ++i) bytes[at + i] = i < text.size() ? uint8_t(text[i]) : ' ';
}

// Minutes, seconds and frames of an LBA (the 150-frame offset of CD addressing added).
inline void PutMsf(std::vector<uint8_t>& bytes, size_t at, int64_t lba) {
  int64_t frames = lba + 150;
  if (frames < 0) frames += 450000;  // negative LBAs wrap into the lead-in range
  if (bytes.size() < at + 3) bytes.resize(at + 3, 0);
  bytes[at] = uint8_t(frames / (int64_t{60} * 75));
  bytes[at + 1] = uint8_t(frames / 75 % 60);
  bytes[at + 2] = uint8_t(frames % 75);
}

// Sense data as the recorder reports it (fixed format, 18 bytes).
struct Sense {
  uint8_t key = 0;
  uint8_t asc = 0;
  uint8_t ascq = 0;
  bool sksv = false;      // bytes 16-17 hold progress
  uint16_t progress = 0;  // 0..65535

  bool operator==(const Sense&) const = default;
  std::vector<uint8_t> Bytes() const {
    std::vector<uint8_t> out(18, 0);
    out[0] = 0x70;
    out[2] = key;
    out[7] = 10;
    out[12] = asc;
    out[13] = ascq;
    if (sksv) {
      out[15] = 0x80;
      out[16] = uint8_t(progress >> 8);
      out[17] = uint8_t(progress);
    }
    return out;
  }
};

// The sense codes the recorder answers with.
namespace sense {
constexpr Sense kInvalidOpcode{0x05, 0x20, 0x00};
constexpr Sense kInvalidField{0x05, 0x24, 0x00};
constexpr Sense kParameterLength{0x05, 0x1A, 0x00};
constexpr Sense kInvalidParameter{0x05, 0x26, 0x00};
constexpr Sense kLbaOutOfRange{0x05, 0x21, 0x00};
constexpr Sense kInvalidWriteAddress{0x05, 0x21, 0x02};
constexpr Sense kCommandSequence{0x05, 0x2C, 0x00};
constexpr Sense kIncompatibleFormat{0x05, 0x30, 0x05};
constexpr Sense kCannotFormat{0x05, 0x30, 0x06};
constexpr Sense kRemovalPrevented{0x05, 0x53, 0x02};
constexpr Sense kNoMedium{0x02, 0x3A, 0x00};
constexpr Sense kNoMediumTrayClosed{0x02, 0x3A, 0x01};
constexpr Sense kNoMediumTrayOpen{0x02, 0x3A, 0x02};
constexpr Sense kMediumChanged{0x06, 0x28, 0x00};
constexpr Sense kUnrecoveredRead{0x03, 0x11, 0x00};
constexpr Sense kWriteError{0x03, 0x0C, 0x00};
}  // namespace sense

}  // namespace fenwix::platform::vrec
