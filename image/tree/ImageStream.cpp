#include "image/tree/ImageStream.h"

#include <algorithm>
#include <cstring>

#include "foundation/streams/FileCluster.h"
#include "foundation/streams/FileClusterStream.h"
#include "foundation/system/Format.h"
#include "image/tree/EmptyStream.h"
#include "image/tree/ImageTree.h"
#include "image/tree/SectorPadding.h"

namespace {

// A file read ahead is held whole in memory: bigger ones are read directly.
constexpr int64_t kReadAheadFileBytes = int64_t{128} << 10;

// A file larger than the Reads would be split between two of them, and so read directly.
bool ReadAheadFits(const TFileEntry& f, int64_t readSectors) {
  return !f.InCache() && !f.Imported() && !f.Source_FileEntry() && f.AllocationSize() <= readSectors &&
         f.AllocationSize() * kSector <= kReadAheadFileBytes;
}

std::unique_ptr<TStream> OpenCache(const QString& aCacheFile) {
  auto stream = TFileCluster::CreateSpannedReaderStream(aCacheFile);
  stream->FileCluster().SetDeleteOnDestroy(true);
  return stream;
}

}  // namespace

TImageStream::TImageStream(TImageTree& aTree, const QString& aCacheFile) : TImageStream(aTree, OpenCache(aCacheFile)) {}

TImageStream::TImageStream(TImageTree& aTree, std::unique_ptr<TStream> CacheStream)
    : FTree(aTree), FLba(aTree.NewSessionStartLba()), FCache_Stream(std::move(CacheStream)) {
  FTree.rootdir().PopulateFileList(FFileList);
  FCache_Stream->SetPosition(0);
}

TImageStream::~TImageStream() { CloseLastFile(); }

int64_t TImageStream::GetSize() { return FTree.ImageSize() * kSector; }

int64_t TImageStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  const int64_t here = (FLba - FTree.NewSessionStartLba()) * kSector;
  const int64_t target = Origin == TSeekOrigin::soBeginning ? Offset
                         : Origin == TSeekOrigin::soCurrent ? here + Offset
                                                            : GetSize() + Offset;
  if (target != here) throw EStreamError("The image stream is read in order and cannot be positioned");
  return here;
}

void TImageStream::CloseLastFile() {
  FCurrentFilePosition = 0;
  FSizeChangeAccepted = false;
  FOwnedDataFile.reset();
  FDataFile = nullptr;
}

void TImageStream::OpenSource() {
  TFileEntry& f = *FCurrentFile;
  FcurrentFileName = f.OriginalFilePath();
  // A missing source answers none: that is a failed open like any other.
  try {
    // A file the running Read does not deliver whole is read directly, so that a change
    // between two Reads is seen in it.
    auto ahead = FReadAhead.Take(FFileIndex);
    if (ahead && FLba + f.AllocationSize() <= FReadEnd)
      FOwnedDataFile = std::move(*ahead);
    else
      FOwnedDataFile = f.GetMediaReadStream();
    if (!FOwnedDataFile) throw EQelIoError(Format("Can't open file \"%s\"", {FcurrentFileName}).toStdString());
  } catch (const EQelError&) {
    if (!FTree.RaiseFileError(FPK_CANNOT_OPEN, &f)) throw;
    FTree.AddLog(LK_WARNING, QStringLiteral("Can't open file \"%s\" - file will be zeroed on media."),
                 {FcurrentFileName});
    FcurrentFileName = QStringLiteral("Zeroed file");
    FOwnedDataFile = std::make_unique<TEmptyStream>(f.Size());
  }
  FDataFile = FOwnedDataFile.get();
  // The size the scan saw is checked by the reads (ReadData); a file with no sector to
  // read is checked here.
  if (f.AllocationSize() == 0) CheckSourceSize(FDataFile->GetSize());
}

void TImageStream::CheckSourceSize(int64_t actual) {
  TFileEntry& f = *FCurrentFile;
  if (actual == f.Size() || FSizeChangeAccepted) return;
  const bool bigger = actual > f.Size();
  if (FTree.RaiseFileError(bigger ? FPK_BIGGER : FPK_SMALLER, &f)) {
    FSizeChangeAccepted = true;
    return;
  }
  const QString pattern = bigger ? QStringLiteral("File \"%s\" BIGGER (%d) than expected (%d)")
                                 : QStringLiteral("File \"%s\" SMALLER (%d) than expected (%d)");
  CloseLastFile();
  FTree.AddLog(LK_WARNING, pattern, {f.OriginalFilePath(), actual, f.Size()});
  throw EQelIoError(Format(pattern, {f.OriginalFilePath(), actual, f.Size()}).toStdString());
}

bool TImageStream::NextFile() {
  CloseLastFile();
  FcurrentFileName = QStringLiteral("none");
  do {
    ++FFileIndex;
  } while (FFileIndex < FFileList.size() && FFileList[FFileIndex]->Imported() && FFileList[FFileIndex]->Size() > 0);
  if (FFileIndex >= FFileList.size()) {
    FFileIndex = static_cast<int>(FFileList.size());
    FCurrentFile = nullptr;
    FcurrentFileName = QStringLiteral("Outside filesystem");
    return false;
  }
  FCurrentFile = FFileList[FFileIndex];
  ScheduleReadAhead();
  if (FCurrentFile->InCache()) {
    FCache_Stream->SetPosition(int64_t{FCurrentFile->CacheLba()} * kSector);
    FDataFile = FCache_Stream.get();
    FcurrentFileName = QStringLiteral("Cache");
  } else {
    OpenSource();
  }
  return true;
}

void TImageStream::ScheduleReadAhead() {
  if (!FReadAhead.WantsMore()) return;
  FScheduleIndex = std::max(FScheduleIndex, FFileIndex + 1);
  for (; FScheduleIndex < FFileList.size(); ++FScheduleIndex) {
    const TFileEntry& f = *FFileList[FScheduleIndex];
    if (!ReadAheadFits(f, FReadSectors)) continue;
    if (!FReadAhead.HasRoom(f.AllocationSize() * kSector)) break;
    FReadAhead.Add(FScheduleIndex, f, f.AllocationSize() * kSector);
  }
  FReadAhead.Wake();
}

int64_t TImageStream::ReadData(uint8_t* p, int64_t sectors) {
  const int64_t T = FTree.InCacheTrailingDataStartLba();
  if (!FCurrentFile || FCurrentFilePosition >= FCurrentFile->AllocationSize()) {
    if (NextFile()) return 0;
    // The file list ended before the data area did: never loop without progress.
    const int64_t n = std::min(sectors, T - FLba);
    if (!FLoggedOutside) {
      FTree.AddLog(LK_ERROR, QStringLiteral("No file at sector %d: %d sectors up to %d are written as zeros"),
                   {FLba, T - FLba, T});
      FLoggedOutside = true;
    }
    std::memset(p, 0, static_cast<std::size_t>(n * kSector));
    return n;
  }
  TFileEntry& f = *FCurrentFile;
  const int64_t n = std::min(sectors, f.AllocationSize() - FCurrentFilePosition);
  const int64_t bytes = n * kSector;
  int64_t got = 0;
  try {
    got = FDataFile->ReadUpTo(p, bytes);
  } catch (const EStreamError& e) {
    throw EQelIoError(Format("Read error on File \"%s\" at position %d: %s",
                             {f.OriginalFilePath(), FCurrentFilePosition * kSector, QString::fromUtf8(e.what())})
                          .toStdString());
  }
  // A source that shrinks or fails while it is read must not pass as the file.
  const int64_t owed = std::clamp<int64_t>(f.Size() - FCurrentFilePosition * kSector, 0, bytes);
  if (got < owed && !FSizeChangeAccepted) {
    if (!FTree.RaiseFileError(FPK_SMALLER, &f))
      throw EQelIoError(Format("Read error on File \"%s\" at position %d - Read size %d expected %d. Can't continue.",
                               {f.OriginalFilePath(), FCurrentFilePosition * kSector, got, owed})
                            .toStdString());
    FSizeChangeAccepted = true;
  }
  std::memset(p + got, 0, static_cast<std::size_t>(bytes - got));
  const int64_t startByte = FCurrentFilePosition * kSector;
  FCurrentFilePosition += n;
  // One that grew would be cut. A read that ended before its last sector was full
  // met the end of the file, so its size is known without asking.
  if (FCurrentFilePosition >= f.AllocationSize() && FDataFile != FCache_Stream.get())
    CheckSourceSize(got < bytes ? startByte + got : FDataFile->GetSize());
  return n;
}

int64_t TImageStream::Read(void* Buffer, int64_t Count) {
  auto* p = static_cast<uint8_t*>(Buffer);
  int64_t want = Count / kSector;
  int64_t delivered = 0;
  const int64_t D = FTree.DataLba();
  const int64_t T = FTree.InCacheTrailingDataStartLba();
  const int64_t end = T + FTree.InCacheTrailingDataSize();
  FReadSectors = want;
  FReadEnd = FLba + want;
  if (FLba < T) ScheduleReadAhead();
  while (want > 0 && FLba < end) {
    int64_t n;
    if (FLba < D) {
      n = std::min(want, D - FLba);
      FCache_Stream->ReadBuffer(p, n * kSector);
    } else if (FLba < T) {
      n = ReadData(p, want);
    } else {
      if (FDataFile || FCurrentFile) {
        // Every file's sectors must have been delivered before the trailing area.
        if (FCurrentFile && FCurrentFilePosition < FCurrentFile->AllocationSize())
          throw EQelIoError("The image stream reached the end of the data area inside a file");
        CloseLastFile();
        FCurrentFile = nullptr;
      }
      for (int i = FFileIndex + 1; i < FFileList.size(); ++i)
        if (!FFileList[i]->Imported() && FFileList[i]->AllocationSize() > 0)
          throw EQelIoError("The image stream reached the end of the data area before all files were delivered");
      FFileIndex = static_cast<int>(FFileList.size());
      n = std::min(want, end - FLba);
      FCache_Stream->SetPosition((FLba - T + FTree.InCacheTrailingDataOffset()) * kSector);
      FCache_Stream->ReadBuffer(p, n * kSector);
    }
    FLba += n;
    p += n * kSector;
    want -= n;
    delivered += n;
  }
  return delivered * kSector;
}
