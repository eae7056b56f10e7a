#pragma once
// The sector map of the title sets of one DVD-Video volume, built from the files of
// its folder; sectors count from the start of VIDEO_TS.IFO.

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <memory>

#include "dvd/titleset/Ifo.h"

class TTitleSetReAllocator {
 public:
  static constexpr int kMaxTitleSets = 100;
  using TSectorArray = std::array<int64_t, kMaxTitleSets>;

  virtual ~TTitleSetReAllocator() = default;
  // The folder form, its map built.
  static std::unique_ptr<TTitleSetReAllocator> Create(const QString& Path);

  const QString& Path() const { return FPath; }
  int TsCount() const { return FTsCount; }
  const TSectorArray& Total_size_Sector() const { return FTotal_size_Sector; }
  const TSectorArray& VTSM_VOBS_Size() const { return FVTSM_VOBS_Size; }
  const TSectorArray& FirstSectorOfVTS() const { return FFirstSectorOfVTS; }
  const TSectorArray& LastSectorOfVTS() const { return FLastSectorOfVTS; }
  const TSectorArray& LastSectorOfVTSI() const { return FLastSectorOfVTSI; }
  bool CheckBlockBoundary() const { return FCheckBlockBoundary; }
  void SetCheckBlockBoundary(bool v) { FCheckBlockBoundary = v; }

  // Title set 0 (the video manager) to 99; stops at the first without files.
  virtual void Update();
  // The IFO of a title set (VIDEO_TS.IFO for TsIndex <= 0); the caller owns it.
  virtual std::unique_ptr<TIfo> GetIFO(int TsIndex);

 protected:
  // Stores the path with a trailing "/"; subclasses fill their fields, then Update.
  explicit TTitleSetReAllocator(const QString& Path);
  // The file of the folder with this name, compared without regard to case; empty when absent.
  QString FindFile(const QString& name) const;
  int64_t FileSectors(const QString& name) const;

  QString FPath;
  QStringList FFileList;
  int FTsCount = 0;
  TSectorArray FVTSM_VOBS_Size{}, FFirstSectorOfVTS{}, FLastSectorOfVTS{}, FLastSectorOfVTSI{}, FTotal_size_Sector{};
  bool FCheckBlockBoundary = true;
};
