#pragma once
// Full-range samples to limited range: luma to 16..235, chroma to 16..239 (toward 128).

#include <array>
#include <cstdint>

using TLevelTable = std::array<uint8_t, 256>;

const TLevelTable& FullToLimitedLuma();
const TLevelTable& FullToLimitedChroma();
