#pragma once
// The disc status of READ DISC INFORMATION (MMC-5 6.22.3.1.4: byte 2, bits 1-0).

#include <cstdint>

enum class TDiscStatus : uint8_t {
  Empty = 0,
  Incomplete = 1,  // appendable: a session or track is open, or more may be added
  Complete = 2,    // finalised: nothing more can be appended
  Other = 3,       // not recorded sequentially (random-access media)
};
