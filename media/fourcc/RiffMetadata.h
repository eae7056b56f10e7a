#pragma once
// The metadata names under which the texts of RIFF INFO chunks (and a few related
// chunks) are stored.

#include <cstdint>

struct Triff_metadata_entry {
  uint32_t fcc;  // first character in the low byte
  const char* id;
};

// The first entry with that code; null when the table has none.
const Triff_metadata_entry* FindRiffMetadataEntry(uint32_t code);
