#pragma once
// Raw 2352-byte CD sectors of the virtual disc, built with the image layer's encoder.

#include <cstdint>
#include <span>
#include <vector>

namespace fenwix::platform::vrec {

constexpr size_t kRawSize = 2352;

// A mode 1 sector: sync, header of the LBA, user data, EDC and parity (not scrambled).
void EncodeMode1Sector(std::span<const uint8_t> user, int64_t lba, std::span<uint8_t> raw);
// Checks a raw mode 1 sector as a recorder does before writing it: sync, the header
// address, and the EDC. With scrambled, descrambles a copy first.
bool CheckMode1Sector(std::span<const uint8_t> raw, int64_t lba, bool scrambled);
// The ECMA-130 scrambling of a raw sector (its own inverse).
void ScrambleSector(std::span<uint8_t> raw);

// The 12-byte Q sub-channel of a sector (ADR 1 with the control of an audio or data
// track: track, index 1, relative and absolute time in BCD, CRC).
std::vector<uint8_t> SubchannelQ(int64_t lba, int trackNumber, int64_t trackStart, bool audio);
// 96 bytes of raw interleaved P-W with that Q (P and R-W empty).
std::vector<uint8_t> SubchannelRawPW(const std::vector<uint8_t>& q);

}  // namespace fenwix::platform::vrec
