#include "dvd/titleset/PgcTable.h"

#include <cstring>

#include "dvd/titleset/IfoFieldEncodings.h"

namespace {
// The rate of a playback time, by the rule program chains use: bit 7 of the frame byte.
int64_t RateOf(uint8_t frameByte) { return (frameByte & 0x80) ? 30 : 25; }
}  // namespace

void TPGC_Table::SetTableBase(TIfoPart* Store, int64_t Offset) {
  TIfoPart::SetTableBase(Store, Offset);
  if (Empty()) {
    SetTableSize(0);
    return;
  }
  int64_t size = 236;
  if (OffsetToCellPositionInfoTable() != 0) size += NumberOfCells() * 4;
  if (OffsetToCellPlaybackInfoTable() != 0) size += NumberOfCells() * 24;
  if (OffsetToProgramMap() != 0) size += (NumberOfPrograms() + 1) / 2 * 2;
  if (OffsetToCommand() != 0)
    size += (int64_t{CtNumberOfPreCommands()} + CtNumberOfPostCommands() + CtNumberOfCellCommands()) * 8 + 8;
  SetDerivedTableSize(size);
  SetFps((GetByte(7) & 0x80) ? 30 : 25);
}

void TPGC_Table::SetCommandCount(int field, int v) {
  const int64_t ct = OffsetToCommand();
  SetBE16(ct + field, static_cast<uint16_t>(v));
  const int total = CtNumberOfPreCommands() + CtNumberOfPostCommands() + CtNumberOfCellCommands();
  SetBE16(ct + 6, static_cast<uint16_t>(total * 8 + 7));
}

void TPGC_Table::SetCommand(int i, const uint8_t (&command)[8]) {
  WriteBytes(OffsetToCommand() + 8 + 8 * int64_t{i}, command, 8);
}

int TPGC_Table::CellIndexOfSector(uint32_t aSector) const {
  for (int i = 0; i < NumberOfCells(); ++i)
    if (GetCellFirstSector(i) <= aSector && uint64_t{aSector} < uint64_t{GetCellLastSector(i)} + 1) return i;
  return -1;
}

int64_t TPGC_Table::CellPlaybackTimeAsAVTimeStamp(int Index) const {
  uint8_t t[4] = {};
  ReadBytes(CellPlayback(Index) + 4, t, 4);
  return FromBcd(t[0]) * int64_t{3600000000} + FromBcd(t[1]) * int64_t{60000000} + FromBcd(t[2]) * int64_t{1000000} +
         FromBcd(t[3] & 0x3F) * int64_t{1000000} / RateOf(t[3]);
}

int64_t TPGC_Table::CellStartTimeAsAvTimeStamp(int Index) const {
  int64_t sum = 0;
  for (int i = 0; i < Index && i < NumberOfCells(); ++i) sum += CellPlaybackTimeAsAVTimeStamp(i);
  return sum;
}

void TPGC_Table::CopyClut(uint8_t* buf) const {
  if (!ReadBytes(164, buf, 64)) std::memset(buf, 0, 64);
}

QString TPGC_Table::PlaybackTimeAsText() const {
  return QString::asprintf("%.2x:%.2x:%.2x.%.2x / (%d fps)", GetByte(4), GetByte(5), GetByte(6), GetByte(7) & 0x3F,
                           static_cast<int>(RateOf(GetByte(7))));
}

double TPGC_Table::PlaybackTimeAsTime() const {
  return FromBcd(GetByte(4)) / 24.0 + FromBcd(GetByte(5)) / 1440.0 + FromBcd(GetByte(6)) / 86400.0 +
         FromBcd(GetByte(7) & 0x3F) / static_cast<double>(RateOf(GetByte(7))) / 86400.0;
}

void TPGC_Table::BuildNewFirstPlayPGC() {
  ResizeTable(2048);
  std::vector<uint8_t>& b = Buffer();
  std::fill(b.begin(), b.end(), 0);
  BuildInPlaceFirstPlayPGC(1);
}

void TPGC_Table::BuildInPlaceFirstPlayPGC(int nCmd) {
  SetPlaybackTime(0);
  SetOffsetToCommand(236);
  const int64_t fit = EntriesThatFit(236 + 8, 8, nCmd);
  SetCtNumberOfPreCommands(static_cast<int>(fit));
  static constexpr uint8_t kJumpTitle1[8] = {0x30, 0x02, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00};
  SetCommand(0, kJumpTitle1);
}

int32_t TPGC_Table::LayoutNew(int programs, int cells, int commands) {
  SetNumberOfPrograms(programs);
  SetNumberOfCells(cells);
  int at = 236;
  SetOffsetToCommand(commands > 0 ? at : 0);
  if (commands > 0) at += commands * 8 + 8;
  SetOffsetToProgramMap(programs > 0 ? at : 0);
  if (programs > 0) at += (programs + 1) / 2 * 2;
  SetOffsetToCellPlaybackInfoTable(cells > 0 ? at : 0);
  SetOffsetToCellPositionInfoTable(cells > 0 ? at + cells * 24 : 0);
  if (cells > 0) at += cells * 28;
  return at;
}
