#pragma once
// The fuzz input of the audio elementary-stream parsers: the first byte picks how the
// rest is cut into pieces, the rest is the stream.

#include <cstddef>
#include <cstdint>

// Feeds the bytes to one parser piece by piece, then flushes it. Never fails, never raises.
int FuzzMpegAudioParser(const std::uint8_t* data, std::size_t size);
int FuzzAc3Parser(const std::uint8_t* data, std::size_t size);
int FuzzMlpParser(const std::uint8_t* data, std::size_t size);
int FuzzDtsParser(const std::uint8_t* data, std::size_t size);
