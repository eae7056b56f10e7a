#include "dvd/titleset/Ifo.h"

#include <cstring>

namespace {

constexpr int64_t kSector = 2048;
// An IFO is at most a few hundred kilobytes; anything beyond this is not one.
constexpr int64_t kMaxIfoSize = 64 * 1024 * 1024;

uint32_t Be32(std::span<const uint8_t> d, std::size_t at) {
  return uint32_t{d[at]} << 24 | uint32_t{d[at + 1]} << 16 | uint32_t{d[at + 2]} << 8 | d[at + 3];
}

}  // namespace

void TIfo::LoadFromIsoImageStream(TStream& S, int64_t IfoSize) {
  if (IfoSize < 0 || IfoSize > kMaxIfoSize) throw EQelBadInput("IFO size out of range");
  FData.assign(static_cast<std::size_t>(IfoSize), 0);
  const int64_t got = IfoSize > 0 ? S.Read(FData.data(), IfoSize) : 0;
  FData.resize(static_cast<std::size_t>(got < 0 ? 0 : got));
  FKind = TKind::Dummy;
  FTables.fill(0);
  // The header: identifier at 0, last sector of the set at 12, of the IFO at 28,
  // sub-table sectors from 0xC8 (title set) or 0xC4 (video manager).
  if (FData.size() < 0x100) return;
  const bool vmg = std::memcmp(FData.data(), "DVDVIDEO-VMG", 12) == 0;
  const bool vts = std::memcmp(FData.data(), "DVDVIDEO-VTS", 12) == 0;
  if (!vmg && !vts) return;
  FLastSector = Be32(FData, 12);
  FLastIfoSector = Be32(FData, 28);
  const std::size_t first = vts ? 0xC8 : 0xC4;
  const int count = vts ? kTableCount : 7;
  for (int i = 0; i < count; ++i) {
    const int64_t offset = int64_t{Be32(FData, first + 4 * static_cast<std::size_t>(i))} * kSector;
    if (offset >= static_cast<int64_t>(FData.size())) return;  // points past the bytes held
    FTables[static_cast<std::size_t>(i)] = static_cast<uint32_t>(offset);
  }
  FKind = vts ? TKind::TitleSet : TKind::VideoManager;
}
