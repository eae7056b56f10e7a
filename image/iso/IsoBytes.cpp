#include "image/iso/IsoBytes.h"

#include <stdexcept>

namespace {

void Need(std::size_t have, std::size_t need) {
  if (have < need) throw std::out_of_range("on-disc field outside its buffer");
}

void PutLittle(std::span<std::uint8_t> dst, std::uint32_t value, std::size_t bytes) {
  Need(dst.size(), bytes);
  for (std::size_t i = 0; i < bytes; ++i) dst[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

void PutBig(std::span<std::uint8_t> dst, std::uint32_t value, std::size_t bytes) {
  Need(dst.size(), bytes);
  for (std::size_t i = 0; i < bytes; ++i) dst[i] = static_cast<std::uint8_t>(value >> (8 * (bytes - 1 - i)));
}

std::uint32_t GetLittle(std::span<const std::uint8_t> src, std::size_t bytes) {
  Need(src.size(), bytes);
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < bytes; ++i) v |= std::uint32_t{src[i]} << (8 * i);
  return v;
}

std::uint32_t GetBig(std::span<const std::uint8_t> src, std::size_t bytes) {
  Need(src.size(), bytes);
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < bytes; ++i) v = v << 8 | src[i];
  return v;
}

}  // namespace

void PutLittleEndian16(std::span<std::uint8_t> dst, std::uint16_t value) { PutLittle(dst, value, 2); }
void PutLittleEndian32(std::span<std::uint8_t> dst, std::uint32_t value) { PutLittle(dst, value, 4); }
void PutBigEndian16(std::span<std::uint8_t> dst, std::uint16_t value) { PutBig(dst, value, 2); }
void PutBigEndian32(std::span<std::uint8_t> dst, std::uint32_t value) { PutBig(dst, value, 4); }

void PutBothEndian16(std::span<std::uint8_t> dst, std::uint16_t value) {
  Need(dst.size(), 4);
  PutLittle(dst, value, 2);
  PutBig(dst.subspan(2), value, 2);
}

void PutBothEndian32(std::span<std::uint8_t> dst, std::uint32_t value) {
  Need(dst.size(), 8);
  PutLittle(dst, value, 4);
  PutBig(dst.subspan(4), value, 4);
}

std::uint16_t GetLittleEndian16(std::span<const std::uint8_t> src) {
  return static_cast<std::uint16_t>(GetLittle(src, 2));
}
std::uint32_t GetLittleEndian32(std::span<const std::uint8_t> src) { return GetLittle(src, 4); }
std::uint16_t GetBigEndian16(std::span<const std::uint8_t> src) { return static_cast<std::uint16_t>(GetBig(src, 2)); }
std::uint32_t GetBigEndian32(std::span<const std::uint8_t> src) { return GetBig(src, 4); }
