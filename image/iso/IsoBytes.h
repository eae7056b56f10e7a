#pragma once
// Byte-order writers and readers for on-disc fields (ECMA-119 7.2, 7.3). Each checks
// that the destination holds the field; a short buffer is a programming error and
// raises std::out_of_range.

#include <cstddef>
#include <cstdint>
#include <span>

void PutLittleEndian16(std::span<std::uint8_t> dst, std::uint16_t value);
void PutLittleEndian32(std::span<std::uint8_t> dst, std::uint32_t value);
void PutBigEndian16(std::span<std::uint8_t> dst, std::uint16_t value);
void PutBigEndian32(std::span<std::uint8_t> dst, std::uint32_t value);
// Both-byte orders: the little-endian half first (7.2.3, 7.3.3).
void PutBothEndian16(std::span<std::uint8_t> dst, std::uint16_t value);
void PutBothEndian32(std::span<std::uint8_t> dst, std::uint32_t value);

std::uint16_t GetLittleEndian16(std::span<const std::uint8_t> src);
std::uint32_t GetLittleEndian32(std::span<const std::uint8_t> src);
std::uint16_t GetBigEndian16(std::span<const std::uint8_t> src);
std::uint32_t GetBigEndian32(std::span<const std::uint8_t> src);
