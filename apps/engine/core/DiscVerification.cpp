// Reading the written disc back after a finalised write: the files of the session
// this run wrote against their sources, or an ISO image against its file. A
// difference or a read error turns the run into a failed write before its statistics
// record is made.

#include <QCoreApplication>
#include <algorithm>
#include <cstring>
#include <vector>

#include "apps/engine/core/EngineRun.h"
#include "apps/manager/project/FenwixProject.h"
#include "drive/read/ScsiDeviceStream.h"
#include "drive/scsi/AbstractDevice.h"
#include "drive/write/WriteEngine.h"
#include "foundation/locale/LocaliseText.h"
#include "foundation/log/Log.h"
#include "foundation/settings/FenwixSettings.h"
#include "foundation/streams/QelFileStream.h"
#include "image/tree/FileEntry.h"
#include "image/tree/ImageTree.h"

namespace {

constexpr int64_t kVerifySector = 2048;
constexpr int64_t kVerifyBlock = 16 * kVerifySector;

// Fills buf with count bytes from pos; the bytes read.
int64_t ReadBytesAt(TStream& s, int64_t pos, uint8_t* buf, int64_t count) {
  try {
    if (s.Seek(pos, TSeekOrigin::soBeginning) != pos) return 0;
    return s.ReadUpTo(buf, count);
  } catch (const EQelError&) {
    return 0;
  }
}

// The files this session wrote: what an earlier session holds is not read again.
void CollectWrittenFiles(TDirEntry& dir, std::vector<TFileEntry*>& files) {
  for (int i = 0; i < dir.FileCount(); ++i)
    if (!dir.File(i)->Imported()) files.push_back(dir.File(i));
  for (int i = 0; i < dir.DirCount(); ++i) CollectWrittenFiles(*dir.Dir(i), files);
}

const char* VerifyFailureText(int64_t code) {
  switch (code) {
    case FOC_SOURCE_MISSING: return "its source file is missing";
    case FOC_MEDIA_UNREADABLE: return "the disc could not be read";
    case FOC_SOURCE_UNREADABLE: return "its source file could not be read";
    case FOC_SIZE_DIFFERS: return "its size on the disc differs";
    default: return "its contents on the disc differ from the source";
  }
}

}  // namespace

bool TEngineRun::VerificationRequested() const { return FSettings->Gen_VerifyMedia() || FTweak.VerifyAfterBurn(); }

bool TEngineRun::VerificationTick(int64_t Position, int64_t Max) {
  FWindow.SetProgress(0, std::max<int64_t>(Max, 1), Position);
  // The window's events get a turn, so that Cancel is seen.
  QCoreApplication::processEvents();
  return !FCancelled;
}

void TEngineRun::VerifyWrittenDisc() {
  TAbstractDevice* drive = WriteEngine() ? WriteEngine()->Device() : nullptr;
  const TKindReadBack readBack = FProject->KindInfo().ReadBack;
  if (!drive || readBack == TKindReadBack::None) {
    AddToLog(LK_WARNING, QStringLiteral("This kind of project cannot be verified: the disc was not read back"));
    return;
  }
  AddToLog(LK_INFO, QStringLiteral("Verifying the written disc..."));
  FWindow.SetStepCaption(LocaliseText(QStringLiteral("Verifying the written disc...")));
  FWindow.ShowTimeText(QString());
  FWindow.SetProgress(0, 1, 0);
  FWindow.SetCancelEnabled(true);
  drive->Ready(30);
  const TDateTime started = Now();
  FVerifying = true;
  const bool equal = readBack == TKindReadBack::TreeFiles ? VerifyTreeSession(*drive) : VerifyImageFile(*drive);
  FVerifying = false;
  // Reading back is no burning time: the record and the total burning time leave it out.
  FStarttime += Now() - started;
  if (!equal) {
    AddToLog(LK_CRITICAL, QStringLiteral("Verification failed: the disc does not read back as written"));
    FWriteFailed = true;
    SetSuccess(0);
  } else if (FCancelled) {
    // The write itself is complete; only its check was stopped.
    AddToLog(LK_WARNING, QStringLiteral("Verification cancelled: the disc is written but was not fully checked"));
  } else {
    AddToLog(LK_INFO, QStringLiteral("Verification done: the disc reads back as written"));
  }
}

bool TEngineRun::VerifyTreeSession(TAbstractDevice& Drive) {
  std::vector<TFileEntry*> files;
  CollectWrittenFiles(UdfImage->rootdir(), files);
  int64_t total = 0;
  for (const TFileEntry* f : files) total += f->Size();
  // The disc as far as this run wrote it: file sectors are absolute addresses.
  TSCSIDevice_Stream disc(&Drive, 0, int64_t(std::max(FBuffer->SectorIndexMax(), 0)) * kVerifySector);
  TImageTree& tree = *UdfImage;
  tree.SetFileOpCounters(0, total);
  int64_t failure = 0;
  tree.OnFileOp = [this, &failure](QObject*, const TFileEntry*, int64_t local, int64_t, int64_t pos, int64_t max,
                                   bool& ok) {
    if (local < 0 && failure == 0) failure = local;
    ok = VerificationTick(std::max<int64_t>(pos, 0) + std::max<int64_t>(local, 0), max);
  };
  bool equal = true;
  bool stop = false;
  for (TFileEntry* file : files) {
    failure = 0;
    // A stop asked while a file is read is no difference.
    if (!file->CheckOnMedia(disc, stop, false) && failure != 0) {
      equal = false;
      AddToLogFmt(LK_ERROR, QStringLiteral("Verification: \"%s\": %s"),
                  {file->MediaFilePath(), QString::fromLatin1(VerifyFailureText(failure))});
      if (failure == FOC_MEDIA_UNREADABLE) FMediaStats.SetErrorCode(Drive.SenseKey(), Drive.Asc(), Drive.AscQ());
    }
    if (stop) break;
  }
  tree.OnFileOp = nullptr;
  return equal;
}

bool TEngineRun::VerifyImageFile(TAbstractDevice& Drive) {
  auto image = TQelFileStream::Create_to_read(FTemporaryImageFile);
  if (!image->Opened()) {
    AddToLogFmt(LK_ERROR, QStringLiteral("Verification: the image file \"%s\" cannot be opened"),
                {FTemporaryImageFile});
    return false;
  }
  const int64_t size = image->GetSize();
  // A pre-gap before the first track holds none of the image.
  const int32_t start = std::max(FBuffer->SectorIndexMin(), 0);
  TSCSIDevice_Stream disc(&Drive, uint32_t(start), size);
  std::vector<uint8_t> a(kVerifyBlock), b(kVerifyBlock);
  for (int64_t done = 0; done < size; done += kVerifyBlock) {
    if (!VerificationTick(done, size)) return true;  // stopped: nothing found so far
    const int64_t n = std::min(kVerifyBlock, size - done);
    if (ReadBytesAt(*image, done, b.data(), n) != n) {
      AddToLogFmt(LK_ERROR, QStringLiteral("Verification: the image file \"%s\" could not be read at offset %d"),
                  {FTemporaryImageFile, done});
      return false;
    }
    if (ReadBytesAt(disc, done, a.data(), n) != n) {
      // Sector by sector, to name the first one the drive refuses.
      int64_t at = done;
      while (at + kVerifySector < done + n && ReadBytesAt(disc, at, a.data(), kVerifySector) == kVerifySector)
        at += kVerifySector;
      AddToLogFmt(LK_ERROR, QStringLiteral("Verification: sector %d of the disc could not be read - %s"),
                  {int64_t(start) + at / kVerifySector, QString::fromStdString(Drive.GetSenseDetails())});
      FMediaStats.SetErrorCode(Drive.SenseKey(), Drive.Asc(), Drive.AscQ());
      return false;
    }
    const uint8_t* diff = std::mismatch(a.data(), a.data() + n, b.data()).first;
    if (diff != a.data() + n) {
      const int64_t offset = done + (diff - a.data());
      AddToLogFmt(LK_ERROR, QStringLiteral("Verification: sector %d of the disc differs from the image at offset %d"),
                  {int64_t(start) + offset / kVerifySector, offset});
      return false;
    }
  }
  VerificationTick(size, size);
  return true;
}
