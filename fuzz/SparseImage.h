#pragma once
// The fuzz input of the file-system reader: an image given by its non-zero sectors, so
// that a seed of a few KiB stands for an image of hundreds of sectors.
//   bytes 0-3  the image's size in sectors (little-endian; bit 31 asks for the DVD-Video
//              filter, the rest is capped at kMaxSectors)
//   then records of a 4-byte little-endian sector number and that sector's 2048 bytes;
//   the last record may be short (zero-filled). Sectors not listed read as zeros.

#include <cstdint>
#include <span>
#include <unordered_map>

#include "image/read/SectorSource.h"

class TSparseSectorSource final : public TSectorSource {
 public:
  static constexpr std::uint32_t kMaxSectors = 1u << 16;
  explicit TSparseSectorSource(std::span<const std::uint8_t> input);
  std::uint64_t SectorCount() override { return FSectors; }
  bool ReadInto(std::uint32_t lba, std::uint32_t count, std::span<std::uint8_t> dst) override;
  bool VideoFilter() const { return FVideoFilter; }

 private:
  std::span<const std::uint8_t> FInput;
  std::unordered_map<std::uint32_t, std::size_t> FAt;  // sector -> offset of its bytes
  std::uint32_t FSectors = 0;
  bool FVideoFilter = false;
};

// Reads the input as an image with every reader; never fails, never raises.
int FuzzFileSystemReader(const std::uint8_t* data, std::size_t size);
