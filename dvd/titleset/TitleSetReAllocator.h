#pragma once
// The title-set map of a DVD-Video volume laid out contiguously (per set: IFO, menu
// VOB, title VOBs 1 to 9, BUP), with sectors counted from the first sector of
// VIDEO_TS.IFO; the repair of a folder's IFO/BUP sector fields; and the choice of a
// layer break for a dual-layer disc.

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <memory>

#include "dvd/titleset/Ifo.h"

// A title-set index outside the map.
class ERangeError : public EQelError {
 public:
  using EQelError::EQelError;
};

class TTitleSetReAllocator {
 public:
  static constexpr int kMaxTitleSet = 99;
  using TSectorArray = std::array<int64_t, 101>;

  // The map of the folder aPath.
  explicit TTitleSetReAllocator(const QString& aPath);
  virtual ~TTitleSetReAllocator() = default;
  TTitleSetReAllocator(const TTitleSetReAllocator&) = delete;
  TTitleSetReAllocator& operator=(const TTitleSetReAllocator&) = delete;

  const QString& Path() const { return FPath; }
  int TsCount() const { return FTsCount; }
  int64_t Total_size_Sector() const { return FTotal_size_Sector; }
  // Of the last search: the time of the break (day fraction) and its 1-based cell, 0 for a VOBU.
  double LayerBreakTime() const { return FLayerBreakTime; }
  int LayerBreakCell() const { return FLayerBreakCell; }
  bool CheckBlockBoundary() const { return FCheckBlockBoundary; }
  void SetCheckBlockBoundary(bool v) { FCheckBlockBoundary = v; }
  const QStringList& FileList() const { return FFileList; }
  void BuildDvdfileList(QStringList& S) const { S = FFileList; }

  // Range-checked: raise ERangeError "Index of of bounds" outside 0..TsCount.
  int64_t GetFirstSectorOfVTS(int i) const { return At(FFirstSectorOfVTS, i); }
  int64_t GetLastSectorOfVTS(int i) const { return At(FLastSectorOfVTS, i); }
  int64_t GetLastSectorOfVTSI(int i) const { return At(FLastSectorOfVTSI, i); }
  int64_t GetVTSM_VOBS_Size(int i) const { return At(FVTSM_VOBS_Size, i); }
  // Where the set's title VOBs begin (VTS_nn_1.VOB), the origin of its VOBU addresses.
  int64_t GetFirstSectorOfTitleVOBS(int i) const { return At(FFirstSectorOfTitleVOBS, i); }
  // Why the last search proposed no break although it could have looked; empty otherwise.
  const QString& NoBreakReason() const { return FNoBreakReason; }

  // Fills the file list, the total and the arrays for 0..TsCount.
  virtual void Update();
  // The loaded IFO of a title set (VIDEO_TS.IFO for 0 or less); null when there is none.
  virtual std::unique_ptr<TIfo> GetIFO(int TsIndex);

  // The cell start, else the VOBU start, in [MinLba, MaxLba) whose neighbouring VOBUs
  // are smallest together, from the first title set holding either bound.
  bool GetLayerBreakCandidate(uint32_t MinLba, uint32_t MaxLba, uint32_t& ProposedVobuOfs);
  // Brings every IFO/BUP pair of the folder in line with the map; the pairs rewritten,
  // -1 when any failed (the others are still done).
  int CheckAndReallocate();

 protected:
  // For subclasses, which fill their own fields and then call Update themselves.
  struct TNoUpdate {};
  TTitleSetReAllocator(const QString& aPath, TNoUpdate);
  // The folder's file of this name, found without regard to case.
  QString FolderFile(const QString& name) const;
  // Why the map's sectors cannot be trusted for a break (the IFOs point elsewhere than
  // the files lie); empty when they can. A contiguous folder layout always can.
  virtual QString LayoutProblem() { return {}; }

  QString FPath;
  QStringList FFileList;
  int FTsCount = 0;
  TSectorArray FVTSM_VOBS_Size{}, FFirstSectorOfVTS{}, FLastSectorOfVTS{}, FLastSectorOfVTSI{};
  TSectorArray FFirstSectorOfTitleVOBS{};
  int64_t FTotal_size_Sector = 0;

 private:
  int64_t At(const TSectorArray& a, int i) const;
  // One IFO/BUP pair; true when it was rewritten.
  bool CheckPair(const QString& ifoName, const QString& bupName);
  // The best break inside title set i, if any.
  bool SearchTitleSet(int i, uint32_t MinLba, uint32_t MaxLba, uint32_t& ProposedVobuOfs);

  QString FNoBreakReason;
  double FLayerBreakTime = 0;
  int FLayerBreakCell = 0;
  bool FCheckBlockBoundary = false;
};

// "VIDEO_TS.IFO" for 0 or less, else "VTS_nn_0.IFO"; and the same for ".BUP".
QString IfoFileName(int TsIndex);
QString BupFileName(int TsIndex);
