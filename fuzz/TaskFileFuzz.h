#pragma once
// The fuzz input of the Scheduler's readers: byte 0 chooses the reader (even: a task
// file, odd: a work item file); the rest is the file's content.

#include <cstddef>
#include <cstdint>

// Reads the input; a work item that reads is written again and must read back the
// same. Aborts on a mismatch; never raises.
int FuzzTaskFileReader(const std::uint8_t* data, std::size_t size);
