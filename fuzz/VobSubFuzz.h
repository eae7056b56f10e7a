#pragma once
// The fuzz input of the VobSub reader: an index text and the packs of its .sub file.

#include <cstddef>
#include <cstdint>

// The first two bytes (little-endian) give the length of the index text that follows;
// the rest is the .sub file. Both are read as a VobSub pair, every unit handed to a
// packet; the index text is also decoded as Matroska codec private data. Never fails,
// never raises.
int FuzzVobSubReader(const std::uint8_t* data, std::size_t size);
