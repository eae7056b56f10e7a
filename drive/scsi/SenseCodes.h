#pragma once
// English texts of sense key / ASC / ASCQ triples, for the log.

#include <cstdint>
#include <string>

// The text of the exact triple, else of (key, 0, 0), else empty.
std::string SenseCodeToText(uint8_t senseKey, uint8_t asc, uint8_t ascq);
