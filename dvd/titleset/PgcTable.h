#pragma once
// One program chain: its header, command table, program map and cell tables.

#include <QString>

#include "dvd/titleset/IfoPart.h"
#include "dvd/titleset/VmCommand.h"

// Byte positions of a program chain (PGC): its 236-byte header, then the tables its
// offsets point to, each counted from the chain's first byte.
namespace PgcField {
inline constexpr int64_t NumberOfPrograms = 2, NumberOfCells = 3, PlaybackTime = 4, PUOPs = 8;
inline constexpr int64_t NextPGCN = 156, PreviousPGCN = 158, GroupPGCN = 160;
inline constexpr int64_t PlaybackMode = 162, StillTime = 163, Palette = 164, PaletteLength = 64;
inline constexpr int64_t CommandTable = 228, ProgramMap = 230, CellPlayback = 232, CellPosition = 234;
inline constexpr int64_t Size = 236;
static_assert(Palette + PaletteLength == CommandTable);
static_assert(CellPosition + 2 == Size);
}  // namespace PgcField

// The command table: three counts and the end address, then 8-byte commands.
namespace PgcCommandField {
inline constexpr int64_t PreCommands = 0, PostCommands = 2, CellCommands = 4, EndAddress = 6;
inline constexpr int64_t Commands = 8, CommandSize = 8;
static_assert(EndAddress + 2 == Commands);
}  // namespace PgcCommandField

// One entry of the cell playback table and of the cell position table.
namespace PgcCellPlaybackField {
inline constexpr int64_t Category = 0, PlaybackTime = 4, FirstSector = 8, LastSector = 20, Size = 24;
static_assert(LastSector + 4 == Size);
}  // namespace PgcCellPlaybackField
namespace PgcCellPositionField {
inline constexpr int64_t VobId = 0, CellId = 3, Size = 4;
static_assert(CellId + 1 == Size);
}  // namespace PgcCellPositionField

class TPGC_Table : public TIfoPart {
 public:
  using TIfoPart::TIfoPart;
  // Sizes the chain from its header's offsets and counts; the rate from its frame byte.
  void SetTableBase(TIfoPart* Store, int64_t Offset) override;

  int NumberOfPrograms() const { return GetByte(PgcField::NumberOfPrograms); }
  void SetNumberOfPrograms(int v) { SetByte(PgcField::NumberOfPrograms, static_cast<uint8_t>(v)); }
  int NumberOfCells() const { return GetByte(PgcField::NumberOfCells); }
  void SetNumberOfCells(int v) { SetByte(PgcField::NumberOfCells, static_cast<uint8_t>(v)); }
  // Frames; reading sets the table's rate.
  uint32_t PlaybackTime() { return GetBcdTime(PgcField::PlaybackTime); }
  void SetPlaybackTime(uint32_t frames) { SetBcdTime(PgcField::PlaybackTime, frames); }
  uint32_t PUOPs() const { return GetBE32(PgcField::PUOPs); }
  void SetPUOPs(uint32_t v) { SetBE32(PgcField::PUOPs, v); }
  int NextPGCN() const { return GetBE16(PgcField::NextPGCN); }
  void SetNextPGCN(int v) { SetBE16(PgcField::NextPGCN, static_cast<uint16_t>(v)); }
  int PreviousPGCN() const { return GetBE16(PgcField::PreviousPGCN); }
  void SetPreviousPGCN(int v) { SetBE16(PgcField::PreviousPGCN, static_cast<uint16_t>(v)); }
  int GroupPGCN() const { return GetBE16(PgcField::GroupPGCN); }
  void SetGroupPGCN(int v) { SetBE16(PgcField::GroupPGCN, static_cast<uint16_t>(v)); }
  int PGPlaybackMode() const { return GetByte(PgcField::PlaybackMode); }
  void SetPGPlaybackMode(int v) { SetByte(PgcField::PlaybackMode, static_cast<uint8_t>(v)); }
  int PGCStillTime() const { return GetByte(PgcField::StillTime); }
  void SetPGCStillTime(int v) { SetByte(PgcField::StillTime, static_cast<uint8_t>(v)); }
  int OffsetToCommand() const { return GetBE16(PgcField::CommandTable); }
  void SetOffsetToCommand(int v) { SetBE16(PgcField::CommandTable, static_cast<uint16_t>(v)); }
  int OffsetToProgramMap() const { return GetBE16(PgcField::ProgramMap); }
  void SetOffsetToProgramMap(int v) { SetBE16(PgcField::ProgramMap, static_cast<uint16_t>(v)); }
  int OffsetToCellPlaybackInfoTable() const { return GetBE16(PgcField::CellPlayback); }
  void SetOffsetToCellPlaybackInfoTable(int v) { SetBE16(PgcField::CellPlayback, static_cast<uint16_t>(v)); }
  int OffsetToCellPositionInfoTable() const { return GetBE16(PgcField::CellPosition); }
  void SetOffsetToCellPositionInfoTable(int v) { SetBE16(PgcField::CellPosition, static_cast<uint16_t>(v)); }

  // Command table; writing a count also sets CtEndAddress.
  int CtNumberOfPreCommands() const { return GetBE16(OffsetToCommand() + PgcCommandField::PreCommands); }
  void SetCtNumberOfPreCommands(int v) { SetCommandCount(PgcCommandField::PreCommands, v); }
  int CtNumberOfPostCommands() const { return GetBE16(OffsetToCommand() + PgcCommandField::PostCommands); }
  void SetCtNumberOfPostCommands(int v) { SetCommandCount(PgcCommandField::PostCommands, v); }
  int CtNumberOfCellCommands() const { return GetBE16(OffsetToCommand() + PgcCommandField::CellCommands); }
  void SetCtNumberOfCellCommands(int v) { SetCommandCount(PgcCommandField::CellCommands, v); }
  int CtEndAddress() const { return GetBE16(OffsetToCommand() + PgcCommandField::EndAddress); }
  // Command i of the table, pre commands first, then post and cell commands.
  void SetCommand(int i, const TVmCommand& command);
  TVmCommand Command(int i) const;

  int ProgramMapEntry(int i) const { return GetByte(OffsetToProgramMap() + int64_t{i}); }
  void SetProgramMapEntry(int i, int cell) { SetByte(OffsetToProgramMap() + int64_t{i}, static_cast<uint8_t>(cell)); }

  int CellCategory(int cell) const { return GetByte(CellPlayback(cell) + PgcCellPlaybackField::Category); }
  void SetCellCategory(int cell, int v) {
    SetByte(CellPlayback(cell) + PgcCellPlaybackField::Category, static_cast<uint8_t>(v));
  }
  uint32_t GetCellFirstSector(int cell) const {
    return GetBE32(CellPlayback(cell) + PgcCellPlaybackField::FirstSector);
  }
  void SetCellFirstSector(int cell, uint32_t v) { SetBE32(CellPlayback(cell) + PgcCellPlaybackField::FirstSector, v); }
  uint32_t GetCellLastSector(int cell) const { return GetBE32(CellPlayback(cell) + PgcCellPlaybackField::LastSector); }
  void SetCellLastSector(int cell, uint32_t v) { SetBE32(CellPlayback(cell) + PgcCellPlaybackField::LastSector, v); }
  int CellVobId(int cell) const { return GetBE16(CellPosition(cell) + PgcCellPositionField::VobId); }
  void SetCellVobId(int cell, int v) {
    SetBE16(CellPosition(cell) + PgcCellPositionField::VobId, static_cast<uint16_t>(v));
  }
  int CellId(int cell) const { return GetByte(CellPosition(cell) + PgcCellPositionField::CellId); }
  void SetCellId(int cell, int v) {
    SetByte(CellPosition(cell) + PgcCellPositionField::CellId, static_cast<uint8_t>(v));
  }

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
  void SetCommandCount(int64_t field, int v);
  int64_t CellPlayback(int cell) const { return OffsetToCellPlaybackInfoTable() + PgcCellPlaybackField::Size * cell; }
  int64_t CellPosition(int cell) const { return OffsetToCellPositionInfoTable() + PgcCellPositionField::Size * cell; }
};
