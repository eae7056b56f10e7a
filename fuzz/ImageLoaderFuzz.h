#pragma once
// The fuzz input of the still-image loaders: the whole file, read as one format; what
// decodes is then made into a thumbnail by the own resampler.

#include <cstddef>
#include <cstdint>

// Never fails, never raises.
int FuzzPngLoader(const std::uint8_t* data, std::size_t size);
int FuzzJpegLoader(const std::uint8_t* data, std::size_t size);
int FuzzBmpLoader(const std::uint8_t* data, std::size_t size);
int FuzzGifLoader(const std::uint8_t* data, std::size_t size);
