#pragma once
// The fuzz input of the project-list reader: byte 0 chooses the list's file name (a
// project file, the hand-off list or an old list); the rest is the file's content.

#include <cstddef>
#include <cstdint>

// Loads the input as a project list, writes the project back and loads that again;
// never fails, never raises.
int FuzzProjectListReader(const std::uint8_t* data, std::size_t size);
