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

class TIfo : public TIfoPart {
 public:
  // IFO files are a few hundred kilobytes at most; a larger file is not one.
  static constexpr int64_t kMaxIfoSize = 16 * 1024 * 1024;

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
  uint32_t LastSector() const { return GetBE32(12); }
  void SetLastSector(uint32_t v) { SetBE32(12, v); }
  uint32_t LastIfoSector() const { return GetBE32(28); }
  void SetLastIfoSector(uint32_t v) { SetBE32(28, v); }
  float VersionNumber() const;
  int VMGCategory() const { return GetByte(34); }
  void SetVMGCategory(int v) { SetByte(34, static_cast<uint8_t>(v)); }
  uint32_t VTSCategory() const { return GetBE32(34); }
  void SetVTSCategory(uint32_t v) { SetBE32(34, v); }
  int VMGRegionMask() const { return GetByte(35); }
  void SetVMGRegionMask(int v) { SetByte(35, static_cast<uint8_t>(v)); }
  int VMGCategoryWord() const { return GetBE16(36); }
  void SetVMGCategoryWord(int v) { SetBE16(36, static_cast<uint16_t>(v)); }
  int VMGNumberOfVolumes() const { return GetBE16(38); }
  void SetVMGNumberOfVolumes(int v) { SetBE16(38, static_cast<uint16_t>(v)); }
  int VMGVolumeNumber() const { return GetBE16(40); }
  void SetVMGVolumeNumber(int v) { SetBE16(40, static_cast<uint16_t>(v)); }
  int VMGDiscSide() const { return GetByte(42); }
  void SetVMGDiscSide(int v) { SetByte(42, static_cast<uint8_t>(v)); }
  int VMGNumberOfTitleSets() const { return GetBE16(62); }
  void SetVMGNumberOfTitleSets(int v) { SetBE16(62, static_cast<uint16_t>(v)); }
  QString VMGProviderID() const;
  void SetVMGProviderID(const QString& v);
  uint32_t VMGI_MAT_EndByte() const { return GetBE32(128); }
  void SetVMGI_MAT_EndByte(uint32_t v) { SetBE32(128, v); }
  uint32_t VTS_MAT_EndByte() const { return GetBE32(128); }
  void SetVTS_MAT_EndByte(uint32_t v) { SetBE32(128, v); }
  uint32_t FP_PGC_Start() const { return GetBE32(132); }
  void SetFP_PGC_Start(uint32_t v) { SetBE32(132, v); }
  uint32_t StartSectorOfMenuVob() const { return GetBE32(192); }
  void SetStartSectorOfMenuVob(uint32_t v) { SetBE32(192, v); }
  uint32_t VMG_TT_SRPT_Sector() const { return GetBE32(196); }
  uint32_t StartSectorOfTitleVob() const { return GetBE32(196); }
  void SetStartSectorOfTitleVob(uint32_t v) { SetBE32(196, v); }
  uint32_t VMGM_PGCI_UT_Sector() const { return GetBE32(200); }
  uint32_t VTS_PTT_SRPT_Sector() const { return GetBE32(200); }
  uint32_t VMG_PTL_MAIT_Sector() const { return GetBE32(204); }
  uint32_t VTS_PGCI_Sector() const { return GetBE32(204); }
  uint32_t VMG_VTS_ATRT_Sector() const { return GetBE32(208); }
  uint32_t VTSM_PGCI_UT_Sector() const { return GetBE32(208); }
  uint32_t VMG_TXTDT_MG_Sector() const { return GetBE32(212); }
  uint32_t VTS_TMAPTI_Sector() const { return GetBE32(212); }
  uint32_t VMGM_C_ADT_Sector() const { return GetBE32(216); }
  uint32_t VTSM_C_ADT_Sector() const { return GetBE32(216); }
  uint32_t VMGM_VOBU_ADMAP_Sector() const { return GetBE32(220); }
  uint32_t VTSM_VOBU_ADMAP_Sector() const { return GetBE32(220); }
  uint32_t VTS_C_ADT_Sector() const { return GetBE32(224); }
  uint32_t VTS_VOBU_ADMAP_Sector() const { return GetBE32(228); }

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
  bool BindAtSector(TIfoPart& part, int field);
  void CopyTableToSector(const TIfoPart* table, int64_t sector);
  // Places the present tables one after another from sector 1 at the given fields.
  void PlaceTables(std::span<const std::pair<const TIfoPart*, int>> tables);

  QString FFileName;
  int FTsIndex = 0;
  bool FDummyIfo = false;
};
