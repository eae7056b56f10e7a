#pragma once
// The fuzz input of the outside-codec wrappers: a selector byte (RealVideo 1 to 4,
// QCELP, QDM2, the Windows Media audio codecs, VC-1 and WMV3), a byte of extradata
// length, the extradata, then packets each led by a 16-bit length.

#include <cstddef>
#include <cstdint>

// Never fails, never raises.
int FuzzCodecWrappers(const std::uint8_t* data, std::size_t size);
