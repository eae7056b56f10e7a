#pragma once
// The fuzz input of the own demuxers: a whole file, read from memory. The header is
// read, then every packet (up to a bound), then a seek chosen by the last byte and a
// few packets more.

#include <cstddef>
#include <cstdint>

// Never fails, never raises.
int FuzzAviDemuxer(const std::uint8_t* data, std::size_t size);
int FuzzRealMediaDemuxer(const std::uint8_t* data, std::size_t size);
