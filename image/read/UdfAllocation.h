#pragma once
// The allocation of a UDF file entry or extended file entry (ECMA-167 4/14.9, 4/14.17)
// as the folder readers need it: the recorded extents with their partition reference
// (short descriptors belong to the entry's own partition), or the embedded bytes.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

struct TUdfExtentRef {
  std::uint32_t Block = 0;
  std::uint32_t Length = 0;  // bytes
  std::uint16_t PartitionRef = 0;
};

struct TUdfAllocation {
  std::uint8_t FileType = 0;
  std::int64_t InformationLength = 0;
  std::vector<TUdfExtentRef> Extents;  // recorded extents only
  bool Embedded = false;
  std::vector<std::uint8_t> EmbeddedData;
  bool Truncated = false;  // the descriptors went on in another extent, not followed
};

// Empty for any other tag, or when the entry's lengths pass the bytes held.
std::optional<TUdfAllocation> ReadUdfAllocation(std::span<const std::uint8_t> entry, std::uint16_t ownPartitionRef);
