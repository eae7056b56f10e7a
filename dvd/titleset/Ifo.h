#pragma once
// One DVD-Video information file in memory (VIDEO_TS.IFO of the video manager,
// VTS_nn_0.IFO of a title set, or their .BUP copies): the file's bytes, owned here,
// and the eighteen table parts that look into them.

#include <QString>
#include <memory>

#include "dvd/titleset/AddressTables.h"
#include "dvd/titleset/IfoVideoAttributes.h"
#include "dvd/titleset/PgcTable.h"
#include "dvd/titleset/ProgramChainTables.h"
#include "dvd/titleset/PttSrptTables.h"
#include "dvd/titleset/VmgTables.h"

// Byte positions of the management table at the start of VIDEO_TS.IFO (VMGI_MAT).
// Sector fields count 2048-byte sectors from the IFO's first sector.
namespace VmgiMatField {
inline constexpr int64_t Id = 0, IdLength = 12, LastSector = 12, LastIfoSector = 28;
inline constexpr int64_t VersionWord = 32, Version = 33, Category = 34, RegionMask = 35, CategoryWord = 36;
inline constexpr int64_t NumberOfVolumes = 38, VolumeNumber = 40, DiscSide = 42, NumberOfTitleSets = 62;
inline constexpr int64_t ProviderId = 64, ProviderIdLength = 32;
inline constexpr int64_t MatEndByte = 128, FirstPlayPgc = 132;
inline constexpr int64_t MenuVobsSector = 192, TT_SRPT = 196, VMGM_PGCI_UT = 200, PTL_MAIT = 204;
inline constexpr int64_t VTS_ATRT = 208, TXTDT_MG = 212, VMGM_C_ADT = 216, VMGM_VOBU_ADMAP = 220;
inline constexpr int64_t MenuVideoAttributes = 256;
static_assert(ProviderId + ProviderIdLength == 96);
static_assert(VMGM_VOBU_ADMAP + 4 <= MenuVideoAttributes);
}  // namespace VmgiMatField

// Byte positions of the management table at the start of VTS_nn_0.IFO (VTSI_MAT); the
// header fields it shares with VMGI_MAT lie at the same places.
namespace VtsiMatField {
inline constexpr int64_t Id = VmgiMatField::Id, LastSector = VmgiMatField::LastSector;
inline constexpr int64_t LastIfoSector = VmgiMatField::LastIfoSector, VersionWord = VmgiMatField::VersionWord;
inline constexpr int64_t Category = 34, MatEndByte = 128;
inline constexpr int64_t MenuVobsSector = 192, TitleVobsSector = 196, VTS_PTT_SRPT = 200, VTS_PGCIT = 204;
inline constexpr int64_t VTSM_PGCI_UT = 208, VTS_TMAPT = 212, VTSM_C_ADT = 216, VTSM_VOBU_ADMAP = 220;
inline constexpr int64_t VTS_C_ADT = 224, VTS_VOBU_ADMAP = 228;
inline constexpr int64_t MenuVideoAttributes = VmgiMatField::MenuVideoAttributes, TitleVideoAttributes = 512;
static_assert(VTS_VOBU_ADMAP + 4 <= MenuVideoAttributes);
}  // namespace VtsiMatField

class TIfo : public TIfoPart {
 public:
  // IFO files are a few hundred kilobytes at most; a larger file is not one.
  static constexpr int64_t kMaxIfoSize = int64_t{16} * 1024 * 1024;

  TIfo();

  void SetFps(int Value) override;

  const QString& FileName() const { return FFileName; }
  int TsIndex() const { return FTsIndex; }
  void SetTsIndex(int v) { FTsIndex = v; }
  bool DummyIfo() const { return FDummyIfo; }

  // A file that does not open changes nothing.
  void LoadFromFile(const QString& Fn);
  // The whole stream from its position; 0 for a dummy, else TableSize.
  int64_t LoadFromStream(TStream& S) override;
  // IfoSize bytes from the stream's position (a file inside a disc image).
  int64_t LoadFromIsoImageStream(TStream& S, int64_t IfoSize);
  // Creates or replaces Fn (a link at Fn is not followed); raises EQelIoError.
  void SaveToFile(const QString& Fn);
  // Writes the IFO to a new file of a unique name in Folder ("VTS_01_0.IFO.<n>.TMP"),
  // created exclusively and private to the user; its path.
  QString SaveToTempFile(const QString& Folder);
  bool GoodIFO() const;
  // Rewrites the sector fields for a contiguous layout of the IFO's folder; true when
  // one changed. Raises ERangeError for a title set beyond the folder's map.
  bool ReallocateVTS();

  // Assemble a new file from tables built apart; any table may be null.
  void AllocVTSFromMultiTables(const TIfoPart* aVTS_PTT_SRPT, const TIfoPart* aVTS_PGCI, const TIfoPart* aVTSM_PGCI_UT,
                               const TIfoPart* aVTS_TMAPTI, const TIfoPart* aVTSM_C_ADT,
                               const TIfoPart* aVTSM_VOBU_ADMAP, const TIfoPart* aVTS_C_ADT,
                               const TIfoPart* aVTS_VOBU_ADMAP);
  void AllocVMGFromMultiTables(int Fp_Cmd_Count, const TIfoPart* aVMG_PTT_SRPT, const TIfoPart* aVMG_VTS_ATRT,
                               const TIfoPart* aVMG_C_ADT, const TIfoPart* aVMG_VOBU_ADMAP,
                               const TIfoPart* aVMG_PGCI_UT);

  // Sectors of the domain's VOBs in Path plus the IFO and its BUP.
  int32_t TotalDomainSectorSize(const QString& Path) const;
  // The VOBU start sector at TimeStamp (a day fraction); 0 for an empty map.
  uint32_t VobuSectorAtTime(bool InMenu, double TimeStamp) const;
  // Day fraction.
  double RoughtDuration() const;
  // Bytes read of the title VOBs at RelativeSector (counted from their first sector).
  int64_t ReadVOB(int64_t RelativeSector, void* Data, int64_t count) const;
  int64_t ReadMenuVOB(int64_t, void*, int64_t) const { return 0; }

  // Header.
  QString Header() const;
  bool VTS() const { return Header() == QLatin1String("DVDVIDEO-VTS"); }
  void SetVTS(bool v);
  uint32_t LastSector() const { return GetBE32(VmgiMatField::LastSector); }
  void SetLastSector(uint32_t v) { SetBE32(VmgiMatField::LastSector, v); }
  uint32_t LastIfoSector() const { return GetBE32(VmgiMatField::LastIfoSector); }
  void SetLastIfoSector(uint32_t v) { SetBE32(VmgiMatField::LastIfoSector, v); }
  float VersionNumber() const;
  int VMGCategory() const { return GetByte(VmgiMatField::Category); }
  void SetVMGCategory(int v) { SetByte(VmgiMatField::Category, static_cast<uint8_t>(v)); }
  uint32_t VTSCategory() const { return GetBE32(VtsiMatField::Category); }
  void SetVTSCategory(uint32_t v) { SetBE32(VtsiMatField::Category, v); }
  int VMGRegionMask() const { return GetByte(VmgiMatField::RegionMask); }
  void SetVMGRegionMask(int v) { SetByte(VmgiMatField::RegionMask, static_cast<uint8_t>(v)); }
  int VMGCategoryWord() const { return GetBE16(VmgiMatField::CategoryWord); }
  void SetVMGCategoryWord(int v) { SetBE16(VmgiMatField::CategoryWord, static_cast<uint16_t>(v)); }
  int VMGNumberOfVolumes() const { return GetBE16(VmgiMatField::NumberOfVolumes); }
  void SetVMGNumberOfVolumes(int v) { SetBE16(VmgiMatField::NumberOfVolumes, static_cast<uint16_t>(v)); }
  int VMGVolumeNumber() const { return GetBE16(VmgiMatField::VolumeNumber); }
  void SetVMGVolumeNumber(int v) { SetBE16(VmgiMatField::VolumeNumber, static_cast<uint16_t>(v)); }
  int VMGDiscSide() const { return GetByte(VmgiMatField::DiscSide); }
  void SetVMGDiscSide(int v) { SetByte(VmgiMatField::DiscSide, static_cast<uint8_t>(v)); }
  int VMGNumberOfTitleSets() const { return GetBE16(VmgiMatField::NumberOfTitleSets); }
  void SetVMGNumberOfTitleSets(int v) { SetBE16(VmgiMatField::NumberOfTitleSets, static_cast<uint16_t>(v)); }
  QString VMGProviderID() const;
  void SetVMGProviderID(const QString& v);
  uint32_t VMGI_MAT_EndByte() const { return GetBE32(VmgiMatField::MatEndByte); }
  void SetVMGI_MAT_EndByte(uint32_t v) { SetBE32(VmgiMatField::MatEndByte, v); }
  uint32_t VTS_MAT_EndByte() const { return GetBE32(VtsiMatField::MatEndByte); }
  void SetVTS_MAT_EndByte(uint32_t v) { SetBE32(VtsiMatField::MatEndByte, v); }
  uint32_t FP_PGC_Start() const { return GetBE32(VmgiMatField::FirstPlayPgc); }
  void SetFP_PGC_Start(uint32_t v) { SetBE32(VmgiMatField::FirstPlayPgc, v); }
  uint32_t StartSectorOfMenuVob() const { return GetBE32(VmgiMatField::MenuVobsSector); }
  void SetStartSectorOfMenuVob(uint32_t v) { SetBE32(VmgiMatField::MenuVobsSector, v); }
  uint32_t VMG_TT_SRPT_Sector() const { return GetBE32(VmgiMatField::TT_SRPT); }
  uint32_t StartSectorOfTitleVob() const { return GetBE32(VtsiMatField::TitleVobsSector); }
  void SetStartSectorOfTitleVob(uint32_t v) { SetBE32(VtsiMatField::TitleVobsSector, v); }
  uint32_t VMGM_PGCI_UT_Sector() const { return GetBE32(VmgiMatField::VMGM_PGCI_UT); }
  uint32_t VTS_PTT_SRPT_Sector() const { return GetBE32(VtsiMatField::VTS_PTT_SRPT); }
  uint32_t VMG_PTL_MAIT_Sector() const { return GetBE32(VmgiMatField::PTL_MAIT); }
  uint32_t VTS_PGCI_Sector() const { return GetBE32(VtsiMatField::VTS_PGCIT); }
  uint32_t VMG_VTS_ATRT_Sector() const { return GetBE32(VmgiMatField::VTS_ATRT); }
  uint32_t VTSM_PGCI_UT_Sector() const { return GetBE32(VtsiMatField::VTSM_PGCI_UT); }
  uint32_t VMG_TXTDT_MG_Sector() const { return GetBE32(VmgiMatField::TXTDT_MG); }
  uint32_t VTS_TMAPTI_Sector() const { return GetBE32(VtsiMatField::VTS_TMAPT); }
  uint32_t VMGM_C_ADT_Sector() const { return GetBE32(VmgiMatField::VMGM_C_ADT); }
  uint32_t VTSM_C_ADT_Sector() const { return GetBE32(VtsiMatField::VTSM_C_ADT); }
  uint32_t VMGM_VOBU_ADMAP_Sector() const { return GetBE32(VmgiMatField::VMGM_VOBU_ADMAP); }
  uint32_t VTSM_VOBU_ADMAP_Sector() const { return GetBE32(VtsiMatField::VTSM_VOBU_ADMAP); }
  uint32_t VTS_C_ADT_Sector() const { return GetBE32(VtsiMatField::VTS_C_ADT); }
  uint32_t VTS_VOBU_ADMAP_Sector() const { return GetBE32(VtsiMatField::VTS_VOBU_ADMAP); }

  // Parts.
  TPGC_Table FP_PGC_Table{this};
  TVMG_PTT_SRPT_Table VMG_PTT_SRPT{this};
  TMenu_Program_Chain_Table VMGM_PGCI_UT_Table{this};
  TVMG_PTL_MAIT_Table VMG_PTL_MAIT_Table{this};
  TVMG_VTS_ATRT_Table VMG_VTS_ATRT_Table{this};
  TVMG_TXTDT_MG_Table VMG_TXTDT_MG_Table{this};
  TCell_Address_Table VMGM_C_ADT_Table{this};
  TVOBU_Address_Map VMGM_VOBU_ADMAP_Table{this};
  TIFOVideoAttributes VMG_VOBS_Attributes{this};
  TVTS_PTT_SRPT_Table VTS_PTT_SRPT{this};
  TTitle_Program_Chain_Table VTS_PGCI_Table{this};
  TMenu_Program_Chain_Table VTSM_PGCI_UT_Table{this};
  TTime_Map VTS_TMAPTI_Table{this};
  TCell_Address_Table VTSM_C_ADT_Table{this};
  TVOBU_Address_Map VTSM_VOBU_ADMAP_Table{this};
  TCell_Address_Table VTS_C_ADT_Table{this};
  TVOBU_Address_Map VTS_VOBU_ADMAP_Table{this};
  TIFOVideoAttributes VTS_VOBS_Attributes{this};
  // The same part as VMG_VOBS_Attributes: the menu attributes of either domain.
  TIFOVideoAttributes& VTSM_VOBS_Attributes() { return VMG_VOBS_Attributes; }

 private:
  TIfoPart* Part(int i);
  // Loads count bytes from S (capped); binds the parts when the file is good.
  int64_t LoadBytes(TStream& S, int64_t count);
  void BindParts();
  // Binds a part at a sector field; false when its table lies outside the file.
  bool BindAtSector(TIfoPart& part, int64_t field);
  void CopyTableToSector(const TIfoPart* table, int64_t sector);
  // Places the present tables one after another from sector 1 at the given fields.
  void PlaceTables(std::span<const std::pair<const TIfoPart*, int64_t>> tables);

  QString FFileName;
  int FTsIndex = 0;
  bool FDummyIfo = false;
};
