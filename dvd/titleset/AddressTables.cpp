/*
 * Sizes, fills and searches three address tables kept as raw bytes. SetTableBase attaches a table
 * to its store and works out its sector-rounded size, while AllocFor makes room for a given number
 * of entries and writes the header. An end address is the offset of the last byte, hence the steps
 * of one between it and a size. The counts that bound the searches pass through EntriesThatFit
 * instead of being taken straight from the header.
 */
#include "dvd/titleset/AddressTables.h"

#include "dvd/titleset/IfoFieldEncodings.h"

void TCell_Address_Table::SetTableBase(TIfoPart* Store, int64_t Offset) {
  TIfoPart::SetTableBase(Store, Offset);
  // Widened before adding one, so an end address of 0xFFFFFFFF does not wrap to 0.
  SetDerivedTableSize(Empty() ? 0 : RoundUpToSector(int64_t{EndAddress()} + 1));
}

int TCell_Address_Table::NumberOfCells() const {
  const uint32_t end = EndAddress();
  // Without this test an end address inside the header would give a negative count. A partial
  // entry at the end is dropped by the division.
  return end < CAdtField::Entries - 1
             ? 0
             : static_cast<int>(EntriesThatFit(CAdtField::Entries, CAdtField::EntrySize,
                                               (int64_t{end} - (CAdtField::Entries - 1)) / CAdtField::EntrySize));
}

void TCell_Address_Table::AllocFor(int NCells) {
  const auto size = static_cast<int32_t>(Entry(NCells));
  // Resizing comes first so that the end address is written into the table at its new size.
  ResizeTable(size);
  SetBE32(CAdtField::EndAddress, static_cast<uint32_t>(size - 1));
}

void TVOBU_Address_Map::SetTableBase(TIfoPart* Store, int64_t Offset) {
  TIfoPart::SetTableBase(Store, Offset);
  SetDerivedTableSize(Empty() ? 0 : RoundUpToSector(int64_t{EndAddress()} + 1));
}

int TVOBU_Address_Map::Count() const {
  if (Empty()) return 0;
  // The one taken off stands for the header, which fills the space of one entry: bytes for five
  // entries mean four sectors.
  const int64_t n = (int64_t{EndAddress()} + 1) / VobuAdmapField::EntrySize - 1;
  return static_cast<int>(EntriesThatFit(VobuAdmapField::Entries, VobuAdmapField::EntrySize, n));
}

// Needs an exact match; of equal sectors the last is found.
int TVOBU_Address_Map::IndexOf(uint32_t VobuSector) const {
  for (int i = Count() - 1; i >= 0; --i)
    if (GetVobuSector(i) == VobuSector) return i;
  return -1;
}

void TVOBU_Address_Map::AllocFor(int NumberOfvobu) {
  const auto size = static_cast<int32_t>(Entry(NumberOfvobu));
  ResizeTable(size);
  SetBE32(VobuAdmapField::EndAddress, static_cast<uint32_t>(size - 1));
}

int TTime_Map::EntriesHeld(int map) const {
  return static_cast<int>(EntriesThatFit(MapEntry(map, 0), TmaptField::MapEntrySize, GetEntryCount(map)));
}

void TTime_Map::SetTableBase(TIfoPart* Store, int64_t Offset) {
  TIfoPart::SetTableBase(Store, Offset);
  if (Empty()) {
    SetTableSize(0);
    return;
  }
  // The size is added up from the offset list and each map's entry count, not read from the end
  // address. An end address beyond that sum is lowered in the store; a smaller one stays.
  int64_t size = MapOffsetAt(NumberOfProgramChains());
  for (int i = 0; i < MapsHeld(); ++i)
    size += TmaptField::MapEntries + TmaptField::MapEntrySize * int64_t{GetEntryCount(i)};
  if (EndAddress() >= size) SetBE32(TmaptField::EndAddress, static_cast<uint32_t>(size - 1));
  SetDerivedTableSize(RoundUpToSector(size));
}

double TTime_Map::TimeAtSector(uint32_t Sector) const {
  if (Empty()) return 0;
  const auto sector = static_cast<int64_t>(static_cast<int32_t>(Sector));
  // Maps of a sound table do not overlap: their entries fit the bytes held once.
  int64_t budget = Available() / TmaptField::MapEntrySize;
  // All maps share the budget, which bounds the walk even if several offsets lead to the same
  // bytes.
  for (int i = 0; i < MapsHeld() && budget > 0; ++i) {
    const double t = GetTimeUnit(i);
    // Each map is searched afresh, and the first entry past the sector ends the whole search.
    int64_t prev = 0;
    for (int j = 0; j < EntriesHeld(i) && budget-- > 0; ++j) {
      const int64_t e = GetMapEntry(i, j);
      if (e > sector) return t * (static_cast<double>(sector - prev) / static_cast<double>(e - prev) + j - 1) / 86400.0;
      prev = e;
    }
  }
  // No entry lay past the sector, or the budget ran out; an empty table gives the same answer.
  return 0;
}

void TTime_Map::AllocFor(std::span<const int> Entries) {
  const int N = static_cast<int>(Entries.size());
  int64_t size = MapOffsetAt(N);
  for (const int e : Entries) size += TmaptField::MapEntries + TmaptField::MapEntrySize * e;
  ResizeTable(static_cast<int32_t>(size));
  SetBE16(TmaptField::NumberOfMaps, static_cast<uint16_t>(N));
  SetBE32(TmaptField::EndAddress, static_cast<uint32_t>(size - 1));
  // Maps are laid end to end after the offset list. For counts 2 and 3, the second map starts one
  // map header and two entries after the first. Only offsets and counts are written in this loop,
  // not the entries.
  auto at = static_cast<uint32_t>(MapOffsetAt(N));
  for (int i = 0; i < N; ++i) {
    SetMapOffset(i, at);
    SetEntryCount(i, Entries[static_cast<std::size_t>(i)]);
    at +=
        static_cast<uint32_t>(TmaptField::MapEntries + TmaptField::MapEntrySize * Entries[static_cast<std::size_t>(i)]);
  }
}
