#pragma once
// The cell address table and the VOBU address map of a domain, and the time maps of
// a title set. Counts are limited to the entries that exist in the bytes held.

#include <span>

#include "dvd/titleset/IfoPart.h"

class TCell_Address_Table : public TIfoPart {
 public:
  using TIfoPart::TIfoPart;
  void SetTableBase(TIfoPart* Store, int64_t Offset) override;

  int NumberOfVOBs() const { return GetBE16(0); }
  void SetNumberOfVOBs(int v) { SetBE16(0, static_cast<uint16_t>(v)); }
  uint32_t EndAddress() const { return GetBE32(4); }
  // (EndAddress - 7) div 12, 0 for an end address below 7, at most the entries held.
  int NumberOfCells() const;
  void SetNumberOfCells(int N) { SetBE32(4, static_cast<uint32_t>(N * 12 + 7)); }
  uint32_t GetCellStartSector(int i) const { return GetBE32(12 + 12 * int64_t{i}); }
  void SetCellStartSector(int i, uint32_t v) { SetBE32(12 + 12 * int64_t{i}, v); }

  void AllocFor(int NCells);
};

class TVOBU_Address_Map : public TIfoPart {
 public:
  using TIfoPart::TIfoPart;
  void SetTableBase(TIfoPart* Store, int64_t Offset) override;

  uint32_t EndAddress() const { return GetBE32(0); }
  // (EndAddress + 1) div 4 - 1, 0 for an end address below 3, at most the entries held.
  int Count() const;
  uint32_t GetVobuSector(int i) const { return GetBE32(4 + 4 * int64_t{i}); }
  void SetVobuSector(int i, uint32_t v) { SetBE32(4 + 4 * int64_t{i}, v); }
  // The highest index whose entry is VobuSector; -1 when none is.
  int IndexOf(uint32_t VobuSector) const;

  void AllocFor(int NumberOfvobu);
};

class TTime_Map : public TIfoPart {
 public:
  using TIfoPart::TIfoPart;
  void SetTableBase(TIfoPart* Store, int64_t Offset) override;

  int NumberOfProgramChains() const { return GetBE16(0); }
  uint32_t EndAddress() const { return GetBE32(4); }
  uint32_t GetMapOffset(int map) const { return GetBE32(8 + 4 * int64_t{map}); }
  void SetMapOffset(int map, uint32_t v) { SetBE32(8 + 4 * int64_t{map}, v); }
  int GetTimeUnit(int map) const { return GetByte(GetMapOffset(map)); }
  void SetTimeUnit(int map, int v) { SetByte(GetMapOffset(map), static_cast<uint8_t>(v)); }
  int GetEntryCount(int map) const { return GetBE16(int64_t{GetMapOffset(map)} + 2); }
  void SetEntryCount(int map, int v) { SetBE16(int64_t{GetMapOffset(map)} + 2, static_cast<uint16_t>(v)); }
  int32_t GetMapEntry(int map, int entry) const {
    return static_cast<int32_t>(GetBE32(int64_t{GetMapOffset(map)} + 4 + 4 * int64_t{entry}));
  }
  void SetMapEntry(int map, int entry, uint32_t v) { SetBE32(int64_t{GetMapOffset(map)} + 4 + 4 * int64_t{entry}, v); }

  // The time of Sector as a day fraction: linear between the entries around it. It
  // is one time unit early (the entry after Sector is counted from its own time, not
  // the time of the one before), which only moves the shown layer-break time.
  double TimeAtSector(uint32_t Sector) const;

  void AllocFor(std::span<const int> Entries);

 private:
  int MapsHeld() const { return static_cast<int>(EntriesThatFit(8, 4, NumberOfProgramChains())); }
  int EntriesHeld(int map) const;
};
