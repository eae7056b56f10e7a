#pragma once
// The fuzz input of the DVD sub-picture decoder: one sub-picture unit.

#include <cstddef>
#include <cstdint>

// The bytes are parsed as a unit, decoded to a bitmap-subtitle record and a 32-bit
// bitmap, and the record is encoded again. Never fails, never raises.
int FuzzSpuDecoder(const std::uint8_t* data, std::size_t size);
