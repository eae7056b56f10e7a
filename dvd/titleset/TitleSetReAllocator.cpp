#include "dvd/titleset/TitleSetReAllocator.h"

#include <QDir>
#include <QFileInfo>

#include "foundation/streams/QelFileStream.h"

namespace {

constexpr int64_t kSector = 2048;

QString IfoName(int ts) { return ts <= 0 ? QStringLiteral("VIDEO_TS.IFO") : QString::asprintf("VTS_%.2d_0.IFO", ts); }
QString BupName(int ts) { return ts <= 0 ? QStringLiteral("VIDEO_TS.BUP") : QString::asprintf("VTS_%.2d_0.BUP", ts); }
QString VobName(int ts, int part) {
  return ts <= 0 ? QStringLiteral("VIDEO_TS.VOB") : QString::asprintf("VTS_%.2d_%d.VOB", ts, part);
}

}  // namespace

TTitleSetReAllocator::TTitleSetReAllocator(const QString& Path) : FPath(Path) {
  if (!FPath.endsWith(u'/')) FPath += u'/';
  FFileList = QDir(FPath).entryList(QDir::Files, QDir::Name);
}

std::unique_ptr<TTitleSetReAllocator> TTitleSetReAllocator::Create(const QString& Path) {
  std::unique_ptr<TTitleSetReAllocator> r(new TTitleSetReAllocator(Path));
  r->Update();
  return r;
}

QString TTitleSetReAllocator::FindFile(const QString& name) const {
  for (const QString& f : FFileList)
    if (f.compare(name, Qt::CaseInsensitive) == 0) return FPath + f;
  return {};
}

int64_t TTitleSetReAllocator::FileSectors(const QString& name) const {
  const QString file = FindFile(name);
  return file.isEmpty() ? 0 : (QFileInfo(file).size() + kSector - 1) / kSector;
}

void TTitleSetReAllocator::Update() {
  FTsCount = 0;
  int64_t next = 0;
  for (int ts = 0; ts < kMaxTitleSets; ++ts) {
    if (FindFile(IfoName(ts)).isEmpty()) break;
    const auto i = static_cast<std::size_t>(ts);
    FFirstSectorOfVTS[i] = next;
    next += FileSectors(IfoName(ts));
    FLastSectorOfVTSI[i] = ts > 0 ? next - 1 : 0;
    FVTSM_VOBS_Size[i] = FileSectors(VobName(ts, 0));
    next += FVTSM_VOBS_Size[i];
    for (int part = 1; ts > 0 && part <= 9; ++part) next += FileSectors(VobName(ts, part));
    next += FileSectors(BupName(ts));
    FLastSectorOfVTS[i] = next - 1;
    FTotal_size_Sector[i] = next - FFirstSectorOfVTS[i];
    FTsCount = ts + 1;
  }
}

std::unique_ptr<TIfo> TTitleSetReAllocator::GetIFO(int TsIndex) {
  auto ifo = std::make_unique<TIfo>();
  const QString file = FindFile(IfoName(TsIndex));
  if (file.isEmpty()) return ifo;
  auto stream = TQelFileStream::Create_to_read(file);
  if (stream->Opened()) ifo->LoadFromIsoImageStream(*stream, stream->GetSize());
  return ifo;
}
