#pragma once
// The fuzz input of the raw video decoder: five setup bytes (pixel format, width,
// height, codec tag, bits per pixel, each picked from a small table or range), then
// packets of the rest, split in one to four pieces.

#include <cstddef>
#include <cstdint>

// Never fails, never raises.
int FuzzRawVideoDecoder(const std::uint8_t* data, std::size_t size);
