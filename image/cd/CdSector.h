#pragma once
// Raw 2352-byte CD-ROM sectors (ECMA-130): sync, BCD header, EDC, P and Q parity
// of the Reed-Solomon product code, and the scrambling applied before raw writing.
// Pure functions over a caller's buffer: no allocation, no state beyond constant tables.
//
// Addresses are absolute frame counts (sector address + 150: sector 0 is 00:02:00);
// the caller adds the 150.

#include <cstddef>
#include <cstdint>
#include <span>

inline constexpr std::size_t kRawSectorSize = 2352;

// The kind argument of BuildRawSector and WriteRawSectorHeader.
inline constexpr int kCdSectorMode0 = 0;          // bytes 12-2351 zero
inline constexpr int kCdSectorMode1 = 1;          // 2048 user bytes at 16, EDC, P, Q
inline constexpr int kCdSectorMode2Formless = 2;  // 2336 user bytes at 16
inline constexpr int kCdSectorMode2Form1 = 3;     // subheader at 16, 2048 bytes at 24, EDC, P, Q
inline constexpr int kCdSectorMode2Form2 = 4;     // subheader at 16, 2324 bytes at 24, EDC

using TRawSector = std::span<std::uint8_t, kRawSectorSize>;

// Copies the sync, then completes the sector by kind around the user data the caller
// has already placed. Returns the EDC for kinds 1, 3 and 4, 0 for kinds 0 and 2, and -1
// for an unknown kind (the sector then holds only the new sync).
std::int64_t BuildRawSector(TRawSector sector, int kind, std::int32_t address);

// XORs bytes 12 .. length (whole 32-bit words, length capped at 2352) with the ECMA-130
// scrambler sequence; with swap, then exchanges the two bytes of every 16-bit word of
// the sector. Nothing at all happens when fewer than one word would be scrambled.
void ScrambleRawSector(TRawSector sector, bool swap, std::size_t length);

// Absolute frame count to BCD minute, second and frame. A negative address counts back
// from 100:00:00 (-1 is 99:59:74); a minute of 100 or more is not BCD-converted.
void LbaToBcdMsf(std::int32_t address, std::uint8_t& minute, std::uint8_t& second, std::uint8_t& frame);

// Low byte of value as two BCD digits when below 100, else the low byte unchanged.
std::uint8_t ToBcd(int value);

// CD-ROM EDC over data[start, end); 0 for an empty range. The range is clipped to data.
std::uint32_t RawSectorEdc(std::span<const std::uint8_t> data, std::size_t start, std::size_t end);

// Bytes 12-15: the BCD address and the mode (0 for kind 0, 1 for kind 1, 2 otherwise).
void WriteRawSectorHeader(TRawSector sector, int kind, std::int32_t address);

// P parity (bytes 2076-2247) and Q parity (2248-2351) over the sector from byte 12.
void RawSectorPParity(TRawSector sector);
void RawSectorQParity(TRawSector sector);
