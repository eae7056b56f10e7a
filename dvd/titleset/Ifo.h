#pragma once
// The IFO table set of a DVD-Video video manager or title set, as far as the image
// builder needs it: the bytes, the kind, and the sector pointers of its sub-tables.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "foundation/streams/Stream.h"

class TIfo {
 public:
  enum class TKind { Dummy, VideoManager, TitleSet };

  // Reads IfoSize bytes from S's position and locates the sub-tables. A table that
  // cannot be located (wrong identifier, a pointer past the bytes held, a short read)
  // marks the IFO as a dummy. Raises EQelBadInput for a negative or absurd size.
  void LoadFromIsoImageStream(TStream& S, int64_t IfoSize);

  TKind Kind() const { return FKind; }
  bool IsDummy() const { return FKind == TKind::Dummy; }
  std::span<const uint8_t> Data() const { return FData; }
  // Last sector of the whole set and of the IFO itself, relative to the IFO's start.
  uint32_t LastSector() const { return FLastSector; }
  uint32_t LastIfoSector() const { return FLastIfoSector; }
  // Byte offsets of the sub-tables inside Data(); 0 when absent. For a title set: the
  // part-of-title table, program chains, menu program chains, time maps, menu cell
  // addresses, menu VOBU map, title cell addresses and title VOBU map; for a video
  // manager the first seven from its title search pointers to its menu VOBU map.
  static constexpr int kTableCount = 8;
  uint32_t TableOffset(int index) const { return FTables[static_cast<std::size_t>(index)]; }

 private:
  std::vector<uint8_t> FData;
  TKind FKind = TKind::Dummy;
  uint32_t FLastSector = 0, FLastIfoSector = 0;
  std::array<uint32_t, kTableCount> FTables{};
};
