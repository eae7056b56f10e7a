#include "image/tree/SectorPadding.h"

#include "image/tree/BaseEntry.h"

#include <algorithm>
#include <array>

namespace {

constexpr std::array<std::uint8_t, std::size_t{64} * 1024> kZeros{};

void WriteZeros(TStream& S, std::int64_t bytes) {
  while (bytes > 0) {
    const std::int64_t n = std::min<std::int64_t>(bytes, kZeros.size());
    S.WriteBuffer(kZeros.data(), n);
    bytes -= n;
  }
}

std::int64_t BytesLeftInBlock(std::int64_t pos) { return (kSector - pos % kSector) % kSector; }

}  // namespace

void WriteZeroSectors(TStream& S, std::int64_t n) {
  if (n > 0) WriteZeros(S, n * kSector);
}

void PadToLba(TStream& S, std::int64_t& lba, std::int64_t target) {
  if (lba >= target) return;
  WriteZeroSectors(S, target - lba);
  lba = target;
}

std::int64_t PadToSector(TStream& S) {
  const std::int64_t pad = BytesLeftInBlock(S.GetPosition());
  WriteZeros(S, pad);
  return pad;
}

std::int64_t PlaceTableRecord(std::int64_t pos, std::size_t size) {
  const std::int64_t left = BytesLeftInBlock(pos);
  if (left < static_cast<std::int64_t>(size)) pos += left;
  return pos + static_cast<std::int64_t>(size);
}

std::int64_t TBaseEntry::PlaceDirectoryRecords(std::int64_t pos, bool Joliet) const {
  return PlaceTableRecord(pos, DirectoryRecordSize(Joliet));
}

std::size_t WriteTableRecord(TStream& S, std::int64_t& pos, const TIsoDirRecordFields& fields) {
  std::array<std::uint8_t, 256> record{};
  const std::size_t size = WriteIsoDirRecord(record, fields);
  const std::int64_t left = BytesLeftInBlock(pos);
  if (left < static_cast<std::int64_t>(size)) {
    WriteZeros(S, left);
    pos += left;
  }
  S.WriteBuffer(record.data(), static_cast<std::int64_t>(size));
  pos += static_cast<std::int64_t>(size);
  return size;
}
