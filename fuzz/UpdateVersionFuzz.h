#pragma once
// The fuzz input of the update check: the bytes are an update server's version file.

#include <cstddef>
#include <cstdint>

// Reads the version the file names and compares it with the program's. Never fails,
// never raises.
int FuzzUpdateVersionFile(const std::uint8_t* data, std::size_t size);
