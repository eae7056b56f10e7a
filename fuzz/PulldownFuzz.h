#pragma once
// The fuzz input of the pulldown: the first byte picks the rates, the first field and
// how the rest, an MPEG-2 video elementary stream, is cut into packets.

#include <cstddef>
#include <cstdint>

// Rewrites the stream packet by packet, each in a buffer of exactly its size. Never
// fails, never raises.
int FuzzPulldown(const std::uint8_t* data, std::size_t size);
