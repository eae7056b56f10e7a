#include "dvd/titleset/PgcTable.h"

#include <cstring>

#include "dvd/titleset/IfoFieldEncodings.h"

namespace {
// The rate of a playback time, by the rule program chains use: bit 7 of the frame byte.
int64_t RateOf(uint8_t frameByte) { return (frameByte & 0x80) ? 30 : 25; }
// The frame byte of the chain's playback time (hh mm ss ff).
constexpr int64_t kFrameByte = PgcField::PlaybackTime + 3;
}  // namespace

void TPGC_Table::SetTableBase(TIfoPart* Store, int64_t Offset) {
  TIfoPart::SetTableBase(Store, Offset);
  if (Empty()) {
    SetTableSize(0);
    return;
  }
  int64_t size = PgcField::Size;
  if (OffsetToCellPositionInfoTable() != 0) size += NumberOfCells() * PgcCellPositionField::Size;
  if (OffsetToCellPlaybackInfoTable() != 0) size += NumberOfCells() * PgcCellPlaybackField::Size;
  if (OffsetToProgramMap() != 0) size += int64_t{(NumberOfPrograms() + 1) / 2} * 2;
  if (OffsetToCommand() != 0)
    size += (int64_t{CtNumberOfPreCommands()} + CtNumberOfPostCommands() + CtNumberOfCellCommands()) *
                PgcCommandField::CommandSize +
            PgcCommandField::Commands;
  SetDerivedTableSize(size);
  SetFps(static_cast<int>(RateOf(GetByte(kFrameByte))));
}

void TPGC_Table::SetCommandCount(int64_t field, int v) {
  const int64_t ct = OffsetToCommand();
  SetBE16(ct + field, static_cast<uint16_t>(v));
  const int total = CtNumberOfPreCommands() + CtNumberOfPostCommands() + CtNumberOfCellCommands();
  SetBE16(ct + PgcCommandField::EndAddress,
          static_cast<uint16_t>(total * PgcCommandField::CommandSize + PgcCommandField::Commands - 1));
}

void TPGC_Table::SetCommand(int i, const TVmCommand& command) {
  WriteBytes(OffsetToCommand() + PgcCommandField::Commands + PgcCommandField::CommandSize * i, command.data(),
             PgcCommandField::CommandSize);
}

TVmCommand TPGC_Table::Command(int i) const {
  TVmCommand c{};
  ReadBytes(OffsetToCommand() + PgcCommandField::Commands + PgcCommandField::CommandSize * i, c.data(),
            PgcCommandField::CommandSize);
  return c;
}

int TPGC_Table::CellIndexOfSector(uint32_t aSector) const {
  for (int i = 0; i < NumberOfCells(); ++i)
    if (GetCellFirstSector(i) <= aSector && uint64_t{aSector} < uint64_t{GetCellLastSector(i)} + 1) return i;
  return -1;
}

int64_t TPGC_Table::CellPlaybackTimeAsAVTimeStamp(int Index) const {
  uint8_t t[4] = {};
  ReadBytes(CellPlayback(Index) + PgcCellPlaybackField::PlaybackTime, t, 4);
  return FromBcd(t[0]) * int64_t{3600000000} + FromBcd(t[1]) * int64_t{60000000} + FromBcd(t[2]) * int64_t{1000000} +
         FromBcd(t[3] & 0x3F) * int64_t{1000000} / RateOf(t[3]);
}

int64_t TPGC_Table::CellStartTimeAsAvTimeStamp(int Index) const {
  int64_t sum = 0;
  for (int i = 0; i < Index && i < NumberOfCells(); ++i) sum += CellPlaybackTimeAsAVTimeStamp(i);
  return sum;
}

void TPGC_Table::CopyClut(uint8_t* buf) const {
  if (!ReadBytes(PgcField::Palette, buf, PgcField::PaletteLength)) std::memset(buf, 0, PgcField::PaletteLength);
}

QString TPGC_Table::PlaybackTimeAsText() const {
  constexpr int64_t t = PgcField::PlaybackTime;
  return QString::asprintf("%.2x:%.2x:%.2x.%.2x / (%d fps)", GetByte(t), GetByte(t + 1), GetByte(t + 2),
                           GetByte(kFrameByte) & 0x3F, static_cast<int>(RateOf(GetByte(kFrameByte))));
}

double TPGC_Table::PlaybackTimeAsTime() const {
  constexpr int64_t t = PgcField::PlaybackTime;
  return FromBcd(GetByte(t)) / 24.0 + FromBcd(GetByte(t + 1)) / 1440.0 + FromBcd(GetByte(t + 2)) / 86400.0 +
         FromBcd(GetByte(kFrameByte) & 0x3F) / static_cast<double>(RateOf(GetByte(kFrameByte))) / 86400.0;
}

void TPGC_Table::BuildNewFirstPlayPGC() {
  ResizeTable(static_cast<int32_t>(kIfoSectorSize));
  std::vector<uint8_t>& b = Buffer();
  std::fill(b.begin(), b.end(), 0);
  BuildInPlaceFirstPlayPGC(1);
}

void TPGC_Table::BuildInPlaceFirstPlayPGC(int nCmd) {
  SetPlaybackTime(0);
  SetOffsetToCommand(PgcField::Size);
  const int64_t fit = EntriesThatFit(PgcField::Size + PgcCommandField::Commands, PgcCommandField::CommandSize, nCmd);
  SetCtNumberOfPreCommands(static_cast<int>(fit));
  SetCommand(0, VmCommand::JumpTT(1));
}

int32_t TPGC_Table::LayoutNew(int programs, int cells, int commands) {
  SetNumberOfPrograms(programs);
  SetNumberOfCells(cells);
  int at = PgcField::Size;
  SetOffsetToCommand(commands > 0 ? at : 0);
  if (commands > 0) at += commands * PgcCommandField::CommandSize + PgcCommandField::Commands;
  SetOffsetToProgramMap(programs > 0 ? at : 0);
  if (programs > 0) at += (programs + 1) / 2 * 2;
  SetOffsetToCellPlaybackInfoTable(cells > 0 ? at : 0);
  SetOffsetToCellPositionInfoTable(cells > 0 ? at + cells * PgcCellPlaybackField::Size : 0);
  if (cells > 0) at += cells * (PgcCellPlaybackField::Size + PgcCellPositionField::Size);
  return at;
}
