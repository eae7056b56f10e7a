/*
 * Reads are served from the vector the stream owns, at one position that reading advances and
 * seeking moves. Writing and resizing change nothing, and a write reports 0 bytes.
 */
#pragma once
// A TStream over a byte vector, for feeding descriptors to readers.

#include <algorithm>
#include <cstring>
#include <vector>

#include "foundation/streams/Stream.h"

class TTestMemoryStream : public TStream {
 public:
  explicit TTestMemoryStream(std::vector<std::uint8_t> bytes) : Bytes(std::move(bytes)) {}
  int64_t Read(void* buffer, int64_t count) override {
    // Cuts the request to what is left: with 10 bytes held and position 8, a read of 4 returns 2.
    const int64_t n = std::clamp<int64_t>(static_cast<int64_t>(Bytes.size()) - Pos, 0, count);
    std::memcpy(buffer, Bytes.data() + Pos, static_cast<std::size_t>(n));
    Pos += n;
    return n;
  }
  int64_t Write(const void*, int64_t) override { return 0; }
  int64_t Seek(int64_t offset, TSeekOrigin origin) override {
    const int64_t base = origin == TSeekOrigin::soBeginning ? 0
                         : origin == TSeekOrigin::soCurrent ? Pos
                                                            : static_cast<int64_t>(Bytes.size());
    // Stops at the start but not at the end; a position past the end makes the next read return 0.
    Pos = std::max<int64_t>(0, base + offset);
    return Pos;
  }
  void SetSize(int64_t) override {}
  std::vector<std::uint8_t> Bytes;
  int64_t Pos = 0;
};
