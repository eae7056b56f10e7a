#include "dvd/titleset/TitleSetReAllocator.h"

#include "foundation/system/FileHelpers.h"
#include "foundation/system/LongPath.h"
#include "foundation/system/PathText.h"

namespace {
int64_t Sectors(const QString& file) { return GetFileSizeLong(file) / 2048; }
}  // namespace

QString IfoFileName(int TsIndex) {
  return TsIndex <= 0 ? QStringLiteral("VIDEO_TS.IFO") : QString::asprintf("VTS_%.2d_0.IFO", TsIndex);
}

QString BupFileName(int TsIndex) {
  return TsIndex <= 0 ? QStringLiteral("VIDEO_TS.BUP") : QString::asprintf("VTS_%.2d_0.BUP", TsIndex);
}

TTitleSetReAllocator::TTitleSetReAllocator(const QString& aPath, TNoUpdate) : FPath(IncludeTrailingBackslash(aPath)) {}

TTitleSetReAllocator::TTitleSetReAllocator(const QString& aPath) : TTitleSetReAllocator(aPath, TNoUpdate{}) {
  Update();
}

QString TTitleSetReAllocator::FolderFile(const QString& name) const { return FindFileNoCase(FPath, name); }

int64_t TTitleSetReAllocator::At(const TSectorArray& a, int i) const {
  if (i < 0 || i > FTsCount) throw ERangeError("Index of of bounds");
  return a[static_cast<std::size_t>(i)];
}

void TTitleSetReAllocator::Update() {
  FFileList.clear();
  FTotal_size_Sector = 0;
  FVTSM_VOBS_Size.fill(0);
  FFirstSectorOfVTS.fill(0);
  FLastSectorOfVTS.fill(0);
  FLastSectorOfVTSI.fill(0);
  FFirstSectorOfTitleVOBS.fill(0);
  const auto add = [&](const QString& file, bool present) {
    if (present) FFileList.append(file);
  };
  {
    const QString ifo = FolderFile(IfoFileName(0)), vob = FolderFile(QStringLiteral("VIDEO_TS.VOB")),
                  bup = FolderFile(BupFileName(0));
    const int64_t I = Sectors(ifo), V = Sectors(vob);
    FTotal_size_Sector += 2 * I + V;
    add(ifo, I > 0);
    add(vob, V > 0);
    add(bup, GetFileSizeLong(bup) > 0);
    FLastSectorOfVTSI[0] = I - 1;
    FFirstSectorOfVTS[0] = 0;
    FLastSectorOfVTS[0] = 2 * I + V - 1;
    FVTSM_VOBS_Size[0] = V;
  }
  FTsCount = 0;
  for (;;) {
    const int n = ++FTsCount;
    const auto i = static_cast<std::size_t>(n);
    const QString ifo = FolderFile(IfoFileName(n));
    const int64_t I = Sectors(ifo);
    add(ifo, I > 0);
    const QString menu = FolderFile(QString::asprintf("VTS_%.2d_0.VOB", n));
    const int64_t M = Sectors(menu);
    add(menu, M > 0);
    FVTSM_VOBS_Size[i] = M;
    int64_t T = M;
    for (int k = 1; k <= 9; ++k) {
      const QString vob = FolderFile(QString::asprintf("VTS_%.2d_%d.VOB", n, k));
      if (!FileExistsLong(vob)) break;
      T += Sectors(vob);
      add(vob, true);
    }
    FTotal_size_Sector += 2 * I + T;
    const QString bup = FolderFile(BupFileName(n));
    add(bup, GetFileSizeLong(bup) > 0);
    FFirstSectorOfVTS[i] = FLastSectorOfVTS[i - 1] + 1;
    FLastSectorOfVTSI[i] = I - 1;
    FFirstSectorOfTitleVOBS[i] = FFirstSectorOfVTS[i] + I + M;
    FLastSectorOfVTS[i] = FFirstSectorOfVTS[i] + 2 * I + T - 1;
    if ((I == 0 && T == 0) || FTsCount >= kMaxTitleSet) break;
  }
}

std::unique_ptr<TIfo> TTitleSetReAllocator::GetIFO(int TsIndex) {
  auto ifo = std::make_unique<TIfo>();
  ifo->LoadFromFile(FolderFile(IfoFileName(TsIndex)));
  return ifo;
}
