#pragma once
// Field encodings that every IFO table shares: packed BCD, playback times with their
// frame-rate bits, colour-table entries, and the size of a built program chain.

#include <cstdint>

constexpr uint8_t ToBcd(unsigned v) { return static_cast<uint8_t>((v / 10) * 16 + v % 10); }
constexpr unsigned FromBcd(uint8_t b) { return (b >> 4) * 10u + (b & 15u); }

// Bytes hh mm ss ff (rate in bits 7-6 of ff: 01 is 25 frames per second, all else 30).
uint32_t BcdTimeToFrames(const uint8_t* p, uint8_t& fps);
// Hours beyond 99 are kept at 99:59:59 and the last frame: the field has no room for them.
void FramesToBcdTime(uint8_t* p, uint32_t frames, uint8_t fps);

// 236-byte header, program map padded to even, 28 bytes a cell, command table with header.
int32_t PgcTableSize(int programs, int cells, int commands);

// Colour-table entry (unused, Y, Cr, Cb) to R, G, B.
void YCrCbToRgb(const uint8_t* entry, uint8_t* rgb);

constexpr int64_t kIfoSectorSize = 2048;
constexpr int64_t RoundUpToSector(int64_t v) { return (v + 2047) / 2048 * 2048; }
