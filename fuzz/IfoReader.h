#pragma once
// The fuzz input of the IFO reader: the bytes of one IFO file.

#include <cstddef>
#include <cstdint>

// Loads the input as an IFO and walks every table it binds, the layer-break search
// included; never fails, never raises.
int FuzzIfoReader(const std::uint8_t* data, std::size_t size);
