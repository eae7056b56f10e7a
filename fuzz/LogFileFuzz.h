#pragma once
// The fuzz input of the log file: the bytes are a Fenwix.log already on disk (another
// program's, broken or foreign); byte 0 also chooses the line limit.

#include <cstddef>
#include <cstdint>

// Saves two blocks of a session into the file, newest on top and then at the bottom,
// and checks after each save that the file is a whole log holding the block and the
// other lines as they were, within the limit; aborts when it is not.
int FuzzLogFileReplace(const std::uint8_t* data, std::size_t size);
