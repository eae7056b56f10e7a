#include "dvd/titleset/ProgramChainTables.h"

#include <set>

#include "dvd/titleset/IfoFieldEncodings.h"

namespace {
int ValueAt(std::span<const uint8_t> values, std::size_t i) { return i < values.size() ? values[i] : 0; }
}  // namespace

TPGC_Table& TProgramChainList::AppendPgc(TIfoPart* parent, TIfoPart* store, int64_t offset) {
  auto pgc = std::make_unique<TPGC_Table>(parent);
  pgc->SetTableBase(store, offset);
  FPgcs.push_back(std::move(pgc));
  return *FPgcs.back();
}

void TProgramChainList::CorrectEndAndSize(int64_t size) {
  if (GetBE32(IfoTableField::EndAddress) >= size) SetBE32(IfoTableField::EndAddress, static_cast<uint32_t>(size - 1));
  SetDerivedTableSize(RoundUpToSector(size));
}

void TMenu_Program_Chain_Table::SetTableBase(TIfoPart* Store, int64_t Offset) {
  ClearPgcs();
  TIfoPart::SetTableBase(Store, Offset);
  if (Empty()) {
    SetTableSize(0);
    return;
  }
  // Counts are believed only as far as their pointers exist in the bytes held; a
  // chain shared by several units is counted once.
  const int units =
      static_cast<int>(EntriesThatFit(PgciUtField::Units, PgciUtField::UnitSize, NumberOfLanguageUnits()));
  int64_t size = UnitEntry(NumberOfLanguageUnits());
  std::set<int64_t> seen;
  // Units of a sound table do not overlap: all their pointers fit the bytes held once.
  int64_t budget = Available() / PgcitField::SrpSize;
  for (int i = 0; i < units; ++i) {
    const int64_t U = GetUnitOffset(i);
    size += Srp(GetUnitPgcCount(i));
    const int64_t pgcs =
        std::min(budget, EntriesThatFit(U + PgcitField::Srps, PgcitField::SrpSize, GetUnitPgcCount(i)));
    budget -= pgcs;
    for (int j = 0; j < pgcs; ++j) {
      const int64_t at = BaseOffset() + U + GetUnitPgcStartByte(i, j);
      const TPGC_Table& pgc = AppendPgc(Parent(), Store, at);
      if (seen.insert(at).second) size += pgc.TableSize();
    }
  }
  CorrectEndAndSize(size);
}

void TMenu_Program_Chain_Table::AllocFor(int NLU, std::span<const uint8_t> PgcsPerUnit,
                                         std::span<const uint8_t> Programs, std::span<const uint8_t> Cells,
                                         std::span<const uint8_t> Commands) {
  int64_t size = UnitEntry(NLU);
  std::size_t chain = 0;
  for (int u = 0; u < NLU; ++u) {
    const int n = ValueAt(PgcsPerUnit, static_cast<std::size_t>(u));
    size += Srp(n);
    for (int j = 0; j < n; ++j, ++chain)
      size += PgcTableSize(ValueAt(Programs, chain), ValueAt(Cells, chain), ValueAt(Commands, chain));
  }
  ResizeTable(static_cast<int32_t>(size));
  SetBE16(PgciUtField::NumberOfUnits, static_cast<uint16_t>(NLU));
  SetBE32(PgciUtField::EndAddress, static_cast<uint32_t>(size - 1));
  ClearPgcs();
  auto unitOffset = static_cast<uint32_t>(UnitEntry(NLU));
  chain = 0;
  for (int u = 0; u < NLU; ++u) {
    const int n = ValueAt(PgcsPerUnit, static_cast<std::size_t>(u));
    SetUnitLanguage(u, QStringLiteral("en"));
    SetUnitFlags(u, 0x80);
    SetUnitOffset(u, unitOffset);
    SetUnitPgcCount(u, n);
    auto pgcOffset = static_cast<uint32_t>(Srp(n));
    for (int j = 0; j < n; ++j, ++chain) {
      SetUnitPgcCategory(u, j, j == 0 ? 0x83 : 0);
      SetUnitPgcStartByte(u, j, pgcOffset);
      TPGC_Table& pgc = AppendPgc(Parent(), this, int64_t{unitOffset} + pgcOffset);
      pgc.SetFps(Fps());
      pgc.SetPlaybackTime(0);
      pgcOffset += static_cast<uint32_t>(
          pgc.LayoutNew(ValueAt(Programs, chain), ValueAt(Cells, chain), ValueAt(Commands, chain)));
    }
    SetUnitEndAddress(u, pgcOffset - 1);
    unitOffset += pgcOffset;
  }
}

void TTitle_Program_Chain_Table::SetTableBase(TIfoPart* Store, int64_t Offset) {
  TIfoPart::SetTableBase(Store, Offset);
  if (Empty()) {
    SetTableSize(0);
    return;
  }
  ClearPgcs();
  int64_t size = Srp(NumberOfProgramChains());
  const int64_t pgcs = EntriesThatFit(PgcitField::Srps, PgcitField::SrpSize, NumberOfProgramChains());
  for (int i = 0; i < pgcs; ++i) size += AppendPgc(Parent(), Store, BaseOffset() + GetPgcStartByte(i)).TableSize();
  CorrectEndAndSize(size);
}

void TTitle_Program_Chain_Table::AllocFor(int NPgm) {
  // A table sized for no program still holds its one chain.
  if (NPgm < 1) NPgm = 1;
  const int32_t size = NPgm * 244 + 42;
  ResizeTable(size);
  SetBE16(PgcitField::NumberOfPgcs, 1);
  SetBE32(PgcitField::EndAddress, static_cast<uint32_t>(size - 1));
  SetPgcCategory(0, 0x81000000);
  constexpr int64_t chain = Srp(1);
  SetPgcStartByte(0, static_cast<uint32_t>(chain));
  ClearPgcs();
  TPGC_Table& pgc = AppendPgc(Parent(), this, chain);
  pgc.SetFps(Fps());
  pgc.SetNumberOfPrograms(1);
  pgc.SetNumberOfCells(1);
  pgc.SetOffsetToCommand(0);
  // One program map entry, padded to two bytes.
  constexpr int64_t cellPlayback = PgcField::Size + 2;
  pgc.SetOffsetToProgramMap(PgcField::Size);
  pgc.SetOffsetToCellPlaybackInfoTable(cellPlayback);
  pgc.SetOffsetToCellPositionInfoTable(cellPlayback + PgcCellPlaybackField::Size);
  pgc.SetProgramMapEntry(0, 1);
  pgc.SetCellCategory(0, 2);
  pgc.SetCellVobId(0, 1);
  pgc.SetCellId(0, 1);
}

void TTitle_Program_Chain_Table::AllocFor(int N, std::span<const uint8_t> Programs, std::span<const uint8_t> Cells,
                                          std::span<const uint8_t> Commands) {
  int64_t size = int64_t{N} * 8 + 8;
  for (int i = 0; i < N; ++i) {
    const auto k = static_cast<std::size_t>(i);
    size += PgcTableSize(ValueAt(Programs, k), ValueAt(Cells, k), ValueAt(Commands, k));
  }
  ResizeTable(static_cast<int32_t>(size));
  SetBE16(PgcitField::NumberOfPgcs, static_cast<uint16_t>(N));
  SetBE32(PgcitField::EndAddress, static_cast<uint32_t>(size - 1));
  ClearPgcs();
  auto offset = static_cast<uint32_t>(Srp(N));
  for (int i = 0; i < N; ++i) {
    const auto k = static_cast<std::size_t>(i);
    SetPgcCategory(i, i == 0 ? 0x81000000u : static_cast<uint32_t>(i + 1) << 24);
    SetPgcStartByte(i, offset);
    TPGC_Table& pgc = AppendPgc(Parent(), this, offset);
    pgc.SetFps(Fps());
    offset += static_cast<uint32_t>(pgc.LayoutNew(ValueAt(Programs, k), ValueAt(Cells, k), ValueAt(Commands, k)));
  }
}
