#include "image/dvdvideo/ImageTitlesetReallocator.h"

#include "foundation/streams/FileCluster.h"
#include "foundation/streams/FileClusterStream.h"
#include "image/tree/FileEntry.h"

TImageTitlesetReallocator::TImageTitlesetReallocator(TDirEntry* Dir, const QString& IsoImage)
    : TTitleSetReAllocator(IsoImage, TNoUpdate{}), FDirEntry(Dir), FIsoImage(IsoImage) {
  Update();
}

const TFileEntry* TImageTitlesetReallocator::Entry(const QString& name) const {
  return FDirEntry->FindAnyFileEntry(name, true);
}

int64_t TImageTitlesetReallocator::EntrySectors(const QString& name) const {
  const TFileEntry* e = Entry(name);
  return e ? e->Size() / 2048 : 0;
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
  FTsCount = 0;
  FTotal_size_Sector = 0;
  // Without VIDEO_TS.IFO the map has no origin: it stays empty and finds no break.
  const TFileEntry* vmg = Entry(IfoFileName(0));
  if (!vmg) return;
  FFileList.append(IfoFileName(0));
  const int64_t a = EntrySectors(QStringLiteral("VIDEO_TS.VOB")), b = vmg->Size() / 2048;
  const int64_t s = vmg->MediaStartLba();
  FLastSectorOfVTSI[0] = s + b - 1;
  FFirstSectorOfVTS[0] = s;
  FLastSectorOfVTS[0] = s + a + 2 * b - 1;
  FVTSM_VOBS_Size[0] = a;
  int64_t total = a + 2 * b;
  for (;;) {
    const int t = ++FTsCount;
    const auto i = static_cast<std::size_t>(t);
    const int64_t d = EntrySectors(IfoFileName(t));
    if (d == 0) break;
    int64_t c = EntrySectors(QString::asprintf("VTS_%.2d_0.VOB", t));
    FVTSM_VOBS_Size[i] = c;
    for (int k = 1; k < 10 && Entry(QString::asprintf("VTS_%.2d_%d.VOB", t, k)); ++k)
      c += EntrySectors(QString::asprintf("VTS_%.2d_%d.VOB", t, k));
    total += c + 2 * d;
    FFirstSectorOfVTS[i] = FLastSectorOfVTS[i - 1] + 1;
    FLastSectorOfVTSI[i] = d - 1;
    FLastSectorOfVTS[i] = FFirstSectorOfVTS[i] + c + 2 * d - 1;
    if (c == 0 || t >= kMaxTitleSet) break;
  }
  FTotal_size_Sector = total;
}

std::unique_ptr<TIfo> TImageTitlesetReallocator::GetIFO(int TsIndex) {
  if (!FDirEntry) return TTitleSetReAllocator::GetIFO(TsIndex);
  const TFileEntry* e = Entry(IfoFileName(TsIndex));
  if (!e) return nullptr;
  try {
    // The image and its numbered parts, so that an IFO in a later part is read too.
    auto stream = TFileCluster::CreateSpannedReaderStream(FIsoImage);
    if (!stream) return nullptr;
    stream->Seek(int64_t{e->MediaStartLba()} * 2048, TSeekOrigin::soBeginning);
    auto ifo = std::make_unique<TIfo>();
    ifo->LoadFromIsoImageStream(*stream, e->Size());
    return ifo;
  } catch (const EQelError&) {
    return nullptr;
  }
}
