#pragma once
// The fuzz input of the IFO reader: the bytes of one IFO file.

#include <cstddef>
#include <cstdint>

// Loads the input as an IFO and walks every table it binds; a good one also goes
// through the layer-break search (alone and inside an image with a video manager)
// and the rewriting of its sector fields in a folder. Never fails, never raises.
int FuzzIfoReader(const std::uint8_t* data, std::size_t size);
