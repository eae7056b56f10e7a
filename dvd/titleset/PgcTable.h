#pragma once
// One program chain: its header, command table, program map and cell tables.

#include <QString>

#include "dvd/titleset/IfoPart.h"

class TPGC_Table : public TIfoPart {
 public:
  using TIfoPart::TIfoPart;
  // Sizes the chain from its header's offsets and counts; the rate from its frame byte.
  void SetTableBase(TIfoPart* Store, int64_t Offset) override;

  int NumberOfPrograms() const { return GetByte(2); }
  void SetNumberOfPrograms(int v) { SetByte(2, static_cast<uint8_t>(v)); }
  int NumberOfCells() const { return GetByte(3); }
  void SetNumberOfCells(int v) { SetByte(3, static_cast<uint8_t>(v)); }
  // Frames; reading sets the table's rate.
  uint32_t PlaybackTime() { return GetBcdTime(4); }
  void SetPlaybackTime(uint32_t frames) { SetBcdTime(4, frames); }
  uint32_t PUOPs() const { return GetBE32(8); }
  void SetPUOPs(uint32_t v) { SetBE32(8, v); }
  int NextPGCN() const { return GetBE16(156); }
  void SetNextPGCN(int v) { SetBE16(156, static_cast<uint16_t>(v)); }
  int PreviousPGCN() const { return GetBE16(158); }
  void SetPreviousPGCN(int v) { SetBE16(158, static_cast<uint16_t>(v)); }
  int GroupPGCN() const { return GetBE16(160); }
  void SetGroupPGCN(int v) { SetBE16(160, static_cast<uint16_t>(v)); }
  int PGPlaybackMode() const { return GetByte(162); }
  void SetPGPlaybackMode(int v) { SetByte(162, static_cast<uint8_t>(v)); }
  int PGCStillTime() const { return GetByte(163); }
  void SetPGCStillTime(int v) { SetByte(163, static_cast<uint8_t>(v)); }
  int OffsetToCommand() const { return GetBE16(228); }
  void SetOffsetToCommand(int v) { SetBE16(228, static_cast<uint16_t>(v)); }
  int OffsetToProgramMap() const { return GetBE16(230); }
  void SetOffsetToProgramMap(int v) { SetBE16(230, static_cast<uint16_t>(v)); }
  int OffsetToCellPlaybackInfoTable() const { return GetBE16(232); }
  void SetOffsetToCellPlaybackInfoTable(int v) { SetBE16(232, static_cast<uint16_t>(v)); }
  int OffsetToCellPositionInfoTable() const { return GetBE16(234); }
  void SetOffsetToCellPositionInfoTable(int v) { SetBE16(234, static_cast<uint16_t>(v)); }

  // Command table; writing a count also sets CtEndAddress.
  int CtNumberOfPreCommands() const { return GetBE16(OffsetToCommand()); }
  void SetCtNumberOfPreCommands(int v) { SetCommandCount(0, v); }
  int CtNumberOfPostCommands() const { return GetBE16(OffsetToCommand() + 2); }
  void SetCtNumberOfPostCommands(int v) { SetCommandCount(2, v); }
  int CtNumberOfCellCommands() const { return GetBE16(OffsetToCommand() + 4); }
  void SetCtNumberOfCellCommands(int v) { SetCommandCount(4, v); }
  int CtEndAddress() const { return GetBE16(OffsetToCommand() + 6); }
  void SetCommand(int i, const uint8_t (&command)[8]);

  int ProgramMapEntry(int i) const { return GetByte(OffsetToProgramMap() + int64_t{i}); }
  void SetProgramMapEntry(int i, int cell) { SetByte(OffsetToProgramMap() + int64_t{i}, static_cast<uint8_t>(cell)); }

  int CellCategory(int cell) const { return GetByte(CellPlayback(cell)); }
  void SetCellCategory(int cell, int v) { SetByte(CellPlayback(cell), static_cast<uint8_t>(v)); }
  uint32_t GetCellFirstSector(int cell) const { return GetBE32(CellPlayback(cell) + 8); }
  void SetCellFirstSector(int cell, uint32_t v) { SetBE32(CellPlayback(cell) + 8, v); }
  uint32_t GetCellLastSector(int cell) const { return GetBE32(CellPlayback(cell) + 20); }
  void SetCellLastSector(int cell, uint32_t v) { SetBE32(CellPlayback(cell) + 20, v); }
  int CellVobId(int cell) const { return GetBE16(CellPosition(cell)); }
  void SetCellVobId(int cell, int v) { SetBE16(CellPosition(cell), static_cast<uint16_t>(v)); }
  int CellId(int cell) const { return GetByte(CellPosition(cell) + 3); }
  void SetCellId(int cell, int v) { SetByte(CellPosition(cell) + 3, static_cast<uint8_t>(v)); }

  // The first cell holding aSector; -1 when none does.
  int CellIndexOfSector(uint32_t aSector) const;
  // Microseconds.
  int64_t CellPlaybackTimeAsAVTimeStamp(int Index) const;
  int64_t CellStartTimeAsAvTimeStamp(int Index) const;
  void CopyClut(uint8_t* buf) const;
  QString PlaybackTimeAsText() const;
  // Day fraction.
  double PlaybackTimeAsTime() const;

  // A 2048-byte first-play chain with one command (30 02 00 00 00 01 00 00).
  void BuildNewFirstPlayPGC();
  // The same in the current table, with nCmd pre commands; the chain stays inside
  // the bytes that exist (commands that would not fit are not counted).
  void BuildInPlaceFirstPlayPGC(int nCmd);

  // Lays out a chain built at byte 0 of its table: commands, program map, cell tables
  // from byte 236. Returns its length (PgcTableSize).
  int32_t LayoutNew(int programs, int cells, int commands);

 private:
  void SetCommandCount(int field, int v);
  int64_t CellPlayback(int cell) const { return OffsetToCellPlaybackInfoTable() + 24 * int64_t{cell}; }
  int64_t CellPosition(int cell) const { return OffsetToCellPositionInfoTable() + 4 * int64_t{cell}; }
};
