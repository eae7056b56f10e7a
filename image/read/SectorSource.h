#pragma once
// Where the readers of an existing file system take their 2048-byte sectors from: a
// stream over a disc or image, or bytes held in memory. Every read is checked against
// the sectors the source holds (when it knows that) and against a byte cap, so that a
// length read from a hostile image cannot force a huge allocation.

#include <cstdint>
#include <span>
#include <vector>

class TStream;

inline constexpr std::uint32_t kFsSectorSize = 2048;

class TSectorSource {
 public:
  virtual ~TSectorSource() = default;
  // Sectors held; 0 when the source cannot tell (a device stream).
  virtual std::uint64_t SectorCount() = 0;
  // Reads count sectors from lba into dst (count * 2048 bytes); false on any shortfall.
  virtual bool ReadInto(std::uint32_t lba, std::uint32_t count, std::span<std::uint8_t> dst) = 0;

  // The largest read any single structure may ask for.
  static constexpr std::uint32_t kMaxReadSectors = 16384;  // 32 MiB
  // count sectors from lba, or empty when they are not there or count passes maxSectors.
  bool Read(std::uint32_t lba, std::uint32_t count, std::vector<std::uint8_t>& out,
            std::uint32_t maxSectors = kMaxReadSectors);
};

class TStreamSectorSource final : public TSectorSource {
 public:
  explicit TStreamSectorSource(TStream& s) : FStream(s) {}
  std::uint64_t SectorCount() override;
  bool ReadInto(std::uint32_t lba, std::uint32_t count, std::span<std::uint8_t> dst) override;

 private:
  TStream& FStream;
};

class TMemorySectorSource final : public TSectorSource {
 public:
  explicit TMemorySectorSource(std::span<const std::uint8_t> bytes) : FBytes(bytes) {}
  std::uint64_t SectorCount() override { return FBytes.size() / kFsSectorSize; }
  bool ReadInto(std::uint32_t lba, std::uint32_t count, std::span<std::uint8_t> dst) override;

 private:
  std::span<const std::uint8_t> FBytes;
};
