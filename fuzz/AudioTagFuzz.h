#pragma once
// The fuzz input of the audio tag readers: the bytes are the file.

#include <cstddef>
#include <cstdint>

// Reads every tag of the bytes and asks for the properties the programs show.
int FuzzAudioTags(const std::uint8_t* data, std::size_t size);
