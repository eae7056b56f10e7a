#pragma once
// The fuzz input of the AAC decoder: one setup byte (bits 0-2 the requested sample
// format, bit 3 a stereo down-mix, bits 4-7 the length of the decoder-specific data),
// that data, then the stream (ADTS, ADIF or raw AAC) fed from memory as one buffer.

#include <cstddef>
#include <cstdint>

// Decodes the stream until it is consumed. Never fails, never raises.
int FuzzAacDecoder(const std::uint8_t* data, std::size_t size);
