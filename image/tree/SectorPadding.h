#pragma once
// Zero padding of the structure cache and of directory tables.

#include <cstdint>

#include "foundation/streams/Stream.h"
#include "image/iso/IsoRecords.h"

// The sector the tree lays its session out in.
inline constexpr std::int64_t kSector = 2048;

constexpr std::int64_t AlignUp(std::int64_t v, std::int64_t m) { return (v + m - 1) / m * m; }

// n zero sectors (nothing for n <= 0).
void WriteZeroSectors(TStream& S, std::int64_t n);
// Zeros from lba up to target (nothing when lba >= target); lba := target.
void PadToLba(TStream& S, std::int64_t& lba, std::int64_t target);
// Zeros up to the next multiple of 2048 bytes of the stream's position; answers the count.
std::int64_t PadToSector(TStream& S);
// Writes one directory record at table position pos: when it would cross a 2048-byte
// block, the stream is padded to the block first. pos advances past padding and record.
std::size_t WriteTableRecord(TStream& S, std::int64_t& pos, const TIsoDirRecordFields& fields);
// The table position after a record of length size placed at pos by the same rule.
std::int64_t PlaceTableRecord(std::int64_t pos, std::size_t size);
