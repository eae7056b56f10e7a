#pragma once
// The fuzz input of the menu template reader: the bytes are a template file.

#include <cstddef>
#include <cstdint>

// Reads the bytes as a template file into a template; a template that reads must write
// a file that reads again. Never raises.
int FuzzMenuTemplate(const std::uint8_t* data, std::size_t size);
