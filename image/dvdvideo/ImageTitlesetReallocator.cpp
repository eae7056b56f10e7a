/*
 * Builds the title-set map from the directory entries of an image instead of from files on disk.
 * Update() records the VMG, then maps title sets in number order until one is missing or has no
 * VOB data, and checks each set's title VOBs on the way. LayoutProblem() reports what that pass
 * noted, or else reads the IFOs and compares their sector fields with the map. The map holds
 * absolute image sectors while IFO fields count from an IFO, so a start sector is subtracted
 * before comparing. Without a directory entry the base class does the work.
 */
#include "image/dvdvideo/ImageTitlesetReallocator.h"

#include <algorithm>

#include "foundation/streams/FileCluster.h"
#include "foundation/streams/FileClusterStream.h"
#include "image/tree/FileEntry.h"

namespace {

constexpr int64_t kSector = 2048;

// Part 0 is the menu VOB and parts from 1 hold the titles: set 1, part 0 gives VTS_01_0.VOB.
QString TitleVobName(int ts, int part) { return QString::asprintf("VTS_%.2d_%d.VOB", ts, part); }

// The last sector a file of the image takes; -1 for an empty file, which takes none.
int64_t LastSectorOf(const TFileEntry* e) {
  if (!e || e->Size() <= 0) return -1;
  // A started sector counts as taken: 2049 bytes at sector 100 end at sector 101. The -1 for
  // missing or empty files drops out of the std::max calls below.
  return int64_t{e->MediaStartLba()} + (e->Size() + kSector - 1) / kSector - 1;
}

}  // namespace

TImageTitlesetReallocator::TImageTitlesetReallocator(TDirEntry* Dir, const QString& IsoImage)
    : TTitleSetReAllocator(IsoImage, TNoUpdate{}), FDirEntry(Dir), FIsoImage(IsoImage) {
  // The base is told not to update itself: while its constructor runs, a virtual call would not
  // reach this class and FDirEntry is not yet set.
  Update();
}

const TFileEntry* TImageTitlesetReallocator::Entry(const QString& name) const {
  return FDirEntry->FindAnyFileEntry(name, true);
}

int64_t TImageTitlesetReallocator::EntrySectors(const QString& name) const {
  // Whole sectors only, so a missing file and one under 2048 bytes both give 0.
  const TFileEntry* e = Entry(name);
  return e ? e->Size() / kSector : 0;
}

void TImageTitlesetReallocator::Update() {
  if (!FDirEntry) {
    TTitleSetReAllocator::Update();
    return;
  }
  FFileList.clear();
  FVTSM_VOBS_Size.fill(0);
  FFirstSectorOfVTS.fill(0);
  FLastSectorOfVTS.fill(0);
  FLastSectorOfVTSI.fill(0);
  FFirstSectorOfTitleVOBS.fill(0);
  FTsCount = 0;
  FTotal_size_Sector = 0;
  FFileProblem.clear();
  // Without VIDEO_TS.IFO the map has no origin: it stays empty and finds no break.
  const TFileEntry* vmg = Entry(IfoFileName(0));
  if (!vmg) return;
  FFileList.append(IfoFileName(0));
  const int64_t menu = EntrySectors(QStringLiteral("VIDEO_TS.VOB")), ifo = vmg->Size() / kSector;
  FFirstSectorOfVTS[0] = vmg->MediaStartLba();
  FLastSectorOfVTSI[0] = FFirstSectorOfVTS[0] + ifo - 1;
  FLastSectorOfVTS[0] = std::max(
      {LastSectorOf(vmg), LastSectorOf(Entry(QStringLiteral("VIDEO_TS.VOB"))), LastSectorOf(Entry(BupFileName(0)))});
  FVTSM_VOBS_Size[0] = menu;
  // The IFO size is counted twice to stand for the BUP, whose own size is not read.
  FTotal_size_Sector = menu + 2 * ifo;
  for (;;) {
    // Ends on the number of the set that stopped the loop: with sets 1 and 2 present and 3
    // missing, FTsCount is 3, which is also the count with the VMG included.
    const int t = ++FTsCount;
    if (!MapTitleSet(t) || t >= kMaxTitleSet) break;
  }
}

bool TImageTitlesetReallocator::MapTitleSet(int t) {
  const auto i = static_cast<std::size_t>(t);
  const TFileEntry* ifo = Entry(IfoFileName(t));
  const int64_t d = ifo ? ifo->Size() / kSector : 0;
  if (d == 0) return false;
  const TFileEntry* menu = Entry(TitleVobName(t, 0));
  FVTSM_VOBS_Size[i] = menu ? menu->Size() / kSector : 0;
  FFirstSectorOfVTS[i] = ifo->MediaStartLba();
  FLastSectorOfVTSI[i] = d - 1;
  int64_t titles = 0, last = std::max({LastSectorOf(ifo), LastSectorOf(menu), LastSectorOf(Entry(BupFileName(t)))});
  for (int k = 1; k < 10 && Entry(TitleVobName(t, k)); ++k) {
    titles += EntrySectors(TitleVobName(t, k));
    last = std::max(last, LastSectorOf(Entry(TitleVobName(t, k))));
  }
  const TFileEntry* firstTitle = Entry(TitleVobName(t, 1));
  // With no data in the first title VOB, its start is worked out as the place behind IFO and menu:
  // 1000 + 20 + 50 = 1070.
  FFirstSectorOfTitleVOBS[i] = firstTitle && firstTitle->Size() > 0 ? int64_t{firstTitle->MediaStartLba()}
                                                                    : FFirstSectorOfVTS[i] + d + FVTSM_VOBS_Size[i];
  FLastSectorOfVTS[i] = last;
  FTotal_size_Sector += FVTSM_VOBS_Size[i] + titles + 2 * d;
  CheckTitleVobRun(t);
  // A set with an IFO but no VOB sectors also ends the map, though its entries are filled in by
  // now.
  return FVTSM_VOBS_Size[i] + titles > 0;
}

void TImageTitlesetReallocator::CheckTitleVobRun(int t) {
  // Only the first problem is kept, so later sets cannot replace the reason.
  if (!FFileProblem.isEmpty()) return;
  int64_t next = FFirstSectorOfTitleVOBS[static_cast<std::size_t>(t)];
  for (int k = 1; k < 10; ++k) {
    const TFileEntry* e = Entry(TitleVobName(t, k));
    if (!e) return;
    if (e->Size() == 0) continue;
    if (!e->Contiguous() || int64_t{e->MediaStartLba()} != next) {
      FFileProblem = QStringLiteral("%1 does not follow the title VOBs before it").arg(TitleVobName(t, k));
      return;
    }
    // A partial sector is accepted only in the last part; before another part it would shift the
    // addresses that follow.
    if (e->Size() % kSector != 0 && Entry(TitleVobName(t, k + 1))) {
      FFileProblem = QStringLiteral("%1 is not a whole number of sectors").arg(TitleVobName(t, k));
      return;
    }
    next += e->Size() / kSector;
  }
}

QString TImageTitlesetReallocator::LayoutProblem() {
  if (!FDirEntry) return {};
  return FFileProblem.isEmpty() ? IfoProblem() : FFileProblem;
}

QString TImageTitlesetReallocator::IfoProblem() {
  // FTsCount may name a set that is not there, so being in range is not enough and the IFO must
  // have data as well.
  const auto present = [&](int ts) { return ts >= 1 && ts <= FTsCount && EntrySectors(IfoFileName(ts)) > 0; };
  const std::unique_ptr<TIfo> vmg = GetIFO(0);
  if (!vmg || !vmg->GoodIFO() || vmg->VTS()) return QStringLiteral("VIDEO_TS.IFO of the image cannot be read");
  const TVMG_PTT_SRPT_Table& titles = vmg->VMG_PTT_SRPT;
  for (int j = 0; j < titles.TitlesHeld(); ++j) {
    const int ts = titles.GetTitleSetNumber(j);
    if (!present(ts))
      return QStringLiteral("title %1 is in title set %2, which the image does not hold").arg(j + 1).arg(ts);
    // The VMG counts from its own first sector: with VIDEO_TS.IFO at 300 and the set at 812, the
    // field must say 512.
    const int64_t at = FFirstSectorOfVTS[static_cast<std::size_t>(ts)] - FFirstSectorOfVTS[0];
    if (titles.GetTitleSetStartSector(j) != at)
      return QStringLiteral("VIDEO_TS.IFO places title set %1 at sector %2, the image at sector %3")
          .arg(ts)
          .arg(titles.GetTitleSetStartSector(j))
          .arg(at);
  }
  for (int ts = 1; present(ts); ++ts) {
    const std::unique_ptr<TIfo> vts = GetIFO(ts);
    if (!vts || !vts->GoodIFO() || !vts->VTS())
      return QStringLiteral("%1 of the image cannot be read").arg(IfoFileName(ts));
    const auto i = static_cast<std::size_t>(ts);
    const int64_t at = FFirstSectorOfTitleVOBS[i] - FFirstSectorOfVTS[i];
    // Without a first title VOB the mapped start is only a calculated place, so there is nothing
    // to compare.
    if (Entry(TitleVobName(ts, 1)) && vts->StartSectorOfTitleVob() != at)
      return QStringLiteral("%1 places its title VOBs at sector %2 of the title set, the image at sector %3")
          .arg(IfoFileName(ts))
          .arg(vts->StartSectorOfTitleVob())
          .arg(at);
  }
  return {};
}

std::unique_ptr<TIfo> TImageTitlesetReallocator::GetIFO(int TsIndex) {
  if (!FDirEntry) return TTitleSetReAllocator::GetIFO(TsIndex);
  const TFileEntry* e = Entry(IfoFileName(TsIndex));
  if (!e) return nullptr;
  try {
    // The image and its numbered parts, so that an IFO in a later part is read too.
    auto stream = TFileCluster::CreateSpannedReaderStream(FIsoImage);
    if (!stream) return nullptr;
    stream->Seek(int64_t{e->MediaStartLba()} * kSector, TSeekOrigin::soBeginning);
    auto ifo = std::make_unique<TIfo>();
    ifo->LoadFromIsoImageStream(*stream, e->Size());
    return ifo;
  } catch (const EQelError&) {
    // A read error looks the same to callers as a missing IFO, so they have to test for null.
    return nullptr;
  }
}
