// Assembling a new IFO from tables built apart: each present table takes whole
// sectors from sector 1 on, in the order of its sector field.

#include <algorithm>
#include <utility>
#include <vector>

#include "dvd/titleset/IfoFieldEncodings.h"
#include "dvd/titleset/Ifo.h"

namespace {
// The first-play chain lies at byte 1024 and must end inside the first sector.
constexpr int kFirstPlayOffset = 1024;
constexpr int kMaxFirstPlayCommands =
    (kIfoSectorSize - kFirstPlayOffset - PgcField::Size - PgcCommandField::Commands) / PgcCommandField::CommandSize;
}  // namespace

void TIfo::CopyTableToSector(const TIfoPart* table, int64_t sector) {
  if (!table || sector <= 0 || sector * kIfoSectorSize >= TableSize()) return;
  const int64_t size = std::min<int64_t>(table->TableSize(), table->Available());
  std::vector<uint8_t> bytes(static_cast<std::size_t>(std::max<int64_t>(size, 0)));
  if (!bytes.empty()) table->ReadBytes(0, bytes.data(), size);
  const int64_t room = TableSize() - sector * kIfoSectorSize;
  const int64_t copied = std::min(size, room);
  WriteBytes(sector * kIfoSectorSize, bytes.data(), copied);
  const int64_t tail = std::min(RoundUpToSector(copied), room) - copied;
  if (tail > 0) {
    const std::vector<uint8_t> zeros(static_cast<std::size_t>(tail), 0);
    WriteBytes(sector * kIfoSectorSize + copied, zeros.data(), tail);
  }
}

void TIfo::PlaceTables(std::span<const std::pair<const TIfoPart*, int64_t>> tables) {
  int64_t pos = kIfoSectorSize;
  for (const auto& [table, field] : tables) {
    if (!table) continue;
    SetBE32(field, static_cast<uint32_t>(pos / kIfoSectorSize));
    pos += RoundUpToSector(table->TableSize());
  }
  ResizeTable(static_cast<int32_t>(pos));
  SetLastIfoSector(static_cast<uint32_t>(pos / kIfoSectorSize - 1));
  SetByte(VmgiMatField::Version, 0x11);
  for (const auto& [table, field] : tables)
    if (table) CopyTableToSector(table, GetBE32(field));
}

void TIfo::AllocVTSFromMultiTables(const TIfoPart* aVTS_PTT_SRPT, const TIfoPart* aVTS_PGCI,
                                   const TIfoPart* aVTSM_PGCI_UT, const TIfoPart* aVTS_TMAPTI,
                                   const TIfoPart* aVTSM_C_ADT, const TIfoPart* aVTSM_VOBU_ADMAP,
                                   const TIfoPart* aVTS_C_ADT, const TIfoPart* aVTS_VOBU_ADMAP) {
  for (int i = 0; i < 18; ++i) Part(i)->SetTableBase(nullptr, 0);
  ResizeTable(0);
  ResizeTable(static_cast<int32_t>(kIfoSectorSize));
  SetVTS(true);
  namespace F = VtsiMatField;
  const std::pair<const TIfoPart*, int64_t> tables[] = {
      {aVTS_PTT_SRPT, F::VTS_PTT_SRPT}, {aVTS_PGCI, F::VTS_PGCIT},           {aVTSM_PGCI_UT, F::VTSM_PGCI_UT},
      {aVTS_TMAPTI, F::VTS_TMAPT},      {aVTSM_C_ADT, F::VTSM_C_ADT},        {aVTSM_VOBU_ADMAP, F::VTSM_VOBU_ADMAP},
      {aVTS_C_ADT, F::VTS_C_ADT},       {aVTS_VOBU_ADMAP, F::VTS_VOBU_ADMAP}};
  PlaceTables(tables);
  SetVTS_MAT_EndByte(kIfoSectorSize - 1);
  VMG_VOBS_Attributes.SetTableAtOffset(F::MenuVideoAttributes);
  VTS_VOBS_Attributes.SetTableAtOffset(F::TitleVideoAttributes);
}

void TIfo::AllocVMGFromMultiTables(int Fp_Cmd_Count, const TIfoPart* aVMG_PTT_SRPT, const TIfoPart* aVMG_VTS_ATRT,
                                   const TIfoPart* aVMG_C_ADT, const TIfoPart* aVMG_VOBU_ADMAP,
                                   const TIfoPart* aVMG_PGCI_UT) {
  for (int i = 0; i < 18; ++i) Part(i)->SetTableBase(nullptr, 0);
  ResizeTable(0);
  ResizeTable(static_cast<int32_t>(kIfoSectorSize));
  SetVTS(false);
  namespace F = VmgiMatField;
  const std::pair<const TIfoPart*, int64_t> tables[] = {{aVMG_PTT_SRPT, F::TT_SRPT},
                                                        {aVMG_PGCI_UT, F::VMGM_PGCI_UT},
                                                        {aVMG_VTS_ATRT, F::VTS_ATRT},
                                                        {aVMG_C_ADT, F::VMGM_C_ADT},
                                                        {aVMG_VOBU_ADMAP, F::VMGM_VOBU_ADMAP}};
  PlaceTables(tables);
  SetVMGRegionMask(0x40);
  SetVMGNumberOfVolumes(1);
  SetVMGVolumeNumber(1);
  SetVMGDiscSide(1);
  SetVMGNumberOfTitleSets(1);
  SetVMGProviderID(QStringLiteral("QEL SOFTWARE"));
  VMG_VOBS_Attributes.SetTableAtOffset(F::MenuVideoAttributes);
  if (aVMG_PTT_SRPT) VMG_PTT_SRPT.SetTableAtOffset(int64_t{VMG_TT_SRPT_Sector()} * kIfoSectorSize);
  SetFP_PGC_Start(kFirstPlayOffset);
  FP_PGC_Table.SetFps(Fps());
  FP_PGC_Table.SetTableAtOffset(kFirstPlayOffset);
  FP_PGC_Table.BuildInPlaceFirstPlayPGC(std::clamp(Fp_Cmd_Count, 0, kMaxFirstPlayCommands));
  SetVMGI_MAT_EndByte(static_cast<uint32_t>(FP_PGC_Table.TableSize() + FP_PGC_Table.CtEndAddress() + kFirstPlayOffset));
}
