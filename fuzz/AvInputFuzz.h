#pragma once
// The fuzz input of the media input file: the bytes are a media file of any format.

#include <cstddef>
#include <cstdint>

// Opens the bytes as a media file (from memory, through the suite's file stream), reads
// every packet on the timeline and decodes every stream that has a decoder. Never fails,
// never raises.
int FuzzAvInputFile(const std::uint8_t* data, std::size_t size);
