#include "image/read/SectorSource.h"

#include <cstring>

#include "foundation/streams/Stream.h"

bool TSectorSource::Read(std::uint32_t lba, std::uint32_t count, std::vector<std::uint8_t>& out,
                         std::uint32_t maxSectors) {
  out.clear();
  if (count == 0 || count > maxSectors) return false;
  const std::uint64_t held = SectorCount();
  if (held != 0 && (lba >= held || count > held - lba)) return false;
  out.resize(std::size_t{count} * kFsSectorSize);
  if (!ReadInto(lba, count, out)) {
    out.clear();
    return false;
  }
  return true;
}

std::uint64_t TStreamSectorSource::SectorCount() {
  const std::int64_t size = FStream.GetSize();
  return size > 0 ? static_cast<std::uint64_t>(size) / kFsSectorSize : 0;
}

bool TStreamSectorSource::ReadInto(std::uint32_t lba, std::uint32_t count, std::span<std::uint8_t> dst) {
  const auto bytes = static_cast<std::int64_t>(count) * kFsSectorSize;
  if (dst.size() < static_cast<std::size_t>(bytes)) return false;
  const auto at = static_cast<std::int64_t>(lba) * kFsSectorSize;
  if (FStream.Seek(at, TSeekOrigin::soBeginning) != at) return false;
  return FStream.Read(dst.data(), bytes) == bytes;
}

bool TMemorySectorSource::ReadInto(std::uint32_t lba, std::uint32_t count, std::span<std::uint8_t> dst) {
  const std::uint64_t at = std::uint64_t{lba} * kFsSectorSize;
  const std::uint64_t bytes = std::uint64_t{count} * kFsSectorSize;
  if (dst.size() < bytes || at > FBytes.size() || bytes > FBytes.size() - at) return false;
  std::memcpy(dst.data(), FBytes.data() + at, bytes);
  return true;
}
