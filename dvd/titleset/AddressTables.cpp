#include "dvd/titleset/AddressTables.h"

#include "dvd/titleset/IfoFieldEncodings.h"

void TCell_Address_Table::SetTableBase(TIfoPart* Store, int64_t Offset) {
  TIfoPart::SetTableBase(Store, Offset);
  SetDerivedTableSize(Empty() ? 0 : RoundUpToSector(int64_t{EndAddress()} + 1));
}

int TCell_Address_Table::NumberOfCells() const {
  const uint32_t end = EndAddress();
  return end < 7 ? 0 : static_cast<int>(EntriesThatFit(8, 12, (int64_t{end} - 7) / 12));
}

void TCell_Address_Table::AllocFor(int NCells) {
  const int32_t size = NCells * 12 + 8;
  ResizeTable(size);
  SetBE32(4, static_cast<uint32_t>(size - 1));
}

void TVOBU_Address_Map::SetTableBase(TIfoPart* Store, int64_t Offset) {
  TIfoPart::SetTableBase(Store, Offset);
  SetDerivedTableSize(Empty() ? 0 : RoundUpToSector(int64_t{EndAddress()} + 1));
}

int TVOBU_Address_Map::Count() const {
  if (Empty()) return 0;
  const int64_t n = (int64_t{EndAddress()} + 1) / 4 - 1;
  return static_cast<int>(EntriesThatFit(4, 4, n));
}

int TVOBU_Address_Map::IndexOf(uint32_t VobuSector) const {
  for (int i = Count() - 1; i >= 0; --i)
    if (GetVobuSector(i) == VobuSector) return i;
  return -1;
}

void TVOBU_Address_Map::AllocFor(int NumberOfvobu) {
  const int32_t size = NumberOfvobu * 4 + 4;
  ResizeTable(size);
  SetBE32(0, static_cast<uint32_t>(size - 1));
}

int TTime_Map::EntriesHeld(int map) const {
  return static_cast<int>(EntriesThatFit(int64_t{GetMapOffset(map)} + 4, 4, GetEntryCount(map)));
}

void TTime_Map::SetTableBase(TIfoPart* Store, int64_t Offset) {
  TIfoPart::SetTableBase(Store, Offset);
  if (Empty()) {
    SetTableSize(0);
    return;
  }
  int64_t size = int64_t{NumberOfProgramChains()} * 4 + 8;
  for (int i = 0; i < MapsHeld(); ++i) size += int64_t{GetEntryCount(i)} * 4 + 4;
  if (EndAddress() >= size) SetBE32(4, static_cast<uint32_t>(size - 1));
  SetDerivedTableSize(RoundUpToSector(size));
}

double TTime_Map::TimeAtSector(uint32_t Sector) const {
  if (Empty()) return 0;
  const auto sector = static_cast<int64_t>(static_cast<int32_t>(Sector));
  // Maps of a sound table do not overlap: their entries fit the bytes held once.
  int64_t budget = Available() / 4;
  for (int i = 0; i < MapsHeld() && budget > 0; ++i) {
    const double t = GetTimeUnit(i);
    int64_t prev = 0;
    for (int j = 0; j < EntriesHeld(i) && budget-- > 0; ++j) {
      const int64_t e = GetMapEntry(i, j);
      if (e > sector) return t * (static_cast<double>(sector - prev) / static_cast<double>(e - prev) + j - 1) / 86400.0;
      prev = e;
    }
  }
  return 0;
}

void TTime_Map::AllocFor(std::span<const int> Entries) {
  const int N = static_cast<int>(Entries.size());
  int32_t size = N * 4 + 8;
  for (const int e : Entries) size += e * 4 + 4;
  ResizeTable(size);
  SetBE16(0, static_cast<uint16_t>(N));
  SetBE32(4, static_cast<uint32_t>(size - 1));
  uint32_t at = static_cast<uint32_t>(N * 4 + 8);
  for (int i = 0; i < N; ++i) {
    SetMapOffset(i, at);
    SetEntryCount(i, Entries[static_cast<std::size_t>(i)]);
    at += static_cast<uint32_t>(Entries[static_cast<std::size_t>(i)] * 4 + 4);
  }
}
