#pragma once
// The fuzz input of the text subtitle readers: the bytes are a subtitle file.

#include <cstddef>
#include <cstdint>

// Reads the bytes as SubRip, SubStation and frame-numbered text and as a GAB2 chunk,
// then typesets the texts of the first frames (tags, blank clean-up, character and
// pixel wrapping) with fixed metrics, and places them in a 720 x 576 frame as the
// index-colour map does. Never fails, never raises.
int FuzzSubtitleTextReaders(const std::uint8_t* data, std::size_t size);
