// Reading the written disc back after a finalised write: the files of the session
// this run wrote against their sources, or an ISO image against its file. A
// difference or a read error turns the run into a failed write before its statistics
// record is made.

#include <algorithm>
#include <cstring>
#include <vector>

#include "apps/engine/core/EngineRun.h"
#include "apps/engine/core/ReadBackCheck.h"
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

TReadBackResult ReadFailure(TAbstractDevice& Drive) {
  TReadBackResult r;
  r.Equal = false;
  r.ReadFailed = true;
  r.SenseKey = Drive.SenseKey();
  r.Asc = Drive.Asc();
  r.AscQ = Drive.AscQ();
  return r;
}

// The files of the session against their sources; the disc as far as the run wrote it
// (file sectors are absolute addresses). Runs on the check's thread.
TReadBackResult VerifyTreeSession(TImageTree& tree, TAbstractDevice& Drive, int64_t written, TReadBackCheck& check) {
  std::vector<TFileEntry*> files;
  CollectWrittenFiles(tree.rootdir(), files);
  int64_t total = 0;
  for (const TFileEntry* f : files) total += f->Size();
  TSCSIDevice_Stream disc(&Drive, 0, written);
  tree.SetFileOpCounters(0, total);
  int64_t failure = 0;
  tree.OnFileOp = [&check, &failure](QObject*, const TFileEntry*, int64_t local, int64_t, int64_t pos, int64_t max,
                                     bool& ok) {
    if (local < 0 && failure == 0) failure = local;
    ok = check.Tick(std::max<int64_t>(pos, 0) + std::max<int64_t>(local, 0), max);
  };
  TReadBackResult result;
  bool stop = false;
  for (TFileEntry* file : files) {
    failure = 0;
    // A stop asked while a file is read is no difference.
    if (!file->CheckOnMedia(disc, stop, false) && failure != 0) {
      AddToLogFmt(LK_ERROR, QStringLiteral("Verification: \"%s\": %s"),
                  {file->MediaFilePath(), QString::fromLatin1(VerifyFailureText(failure))});
      if (failure == FOC_MEDIA_UNREADABLE) result = ReadFailure(Drive);
      result.Equal = false;
    }
    if (stop) break;
  }
  tree.OnFileOp = nullptr;
  return result;
}

// Names the first sector of [done, done + n) that the drive refuses.
void LogUnreadableSector(TStream& disc, TAbstractDevice& Drive, int32_t start, int64_t done, int64_t n, uint8_t* buf) {
  int64_t at = done;
  while (at + kVerifySector < done + n && ReadBytesAt(disc, at, buf, kVerifySector) == kVerifySector)
    at += kVerifySector;
  AddToLogFmt(LK_ERROR, QStringLiteral("Verification: sector %d of the disc could not be read - %s"),
              {int64_t(start) + at / kVerifySector, QString::fromStdString(Drive.GetSenseDetails())});
}

// An ISO image against its file, from the first sector the run wrote (a pre-gap before
// the first track holds none of the image). Runs on the check's thread.
TReadBackResult VerifyImageFile(const QString& imageFile, TAbstractDevice& Drive, int32_t start,
                                TReadBackCheck& check) {
  TReadBackResult mismatch;
  mismatch.Equal = false;
  auto image = TQelFileStream::Create_to_read(imageFile);
  if (!image->Opened()) {
    AddToLogFmt(LK_ERROR, QStringLiteral("Verification: the image file \"%s\" cannot be opened"), {imageFile});
    return mismatch;
  }
  const int64_t size = image->GetSize();
  TSCSIDevice_Stream disc(&Drive, uint32_t(start), size);
  std::vector<uint8_t> a(kVerifyBlock), b(kVerifyBlock);
  for (int64_t done = 0; done < size; done += kVerifyBlock) {
    if (!check.Tick(done, size)) return {};  // stopped: nothing found so far
    const int64_t n = std::min(kVerifyBlock, size - done);
    if (ReadBytesAt(*image, done, b.data(), n) != n) {
      AddToLogFmt(LK_ERROR, QStringLiteral("Verification: the image file \"%s\" could not be read at offset %d"),
                  {imageFile, done});
      return mismatch;
    }
    if (ReadBytesAt(disc, done, a.data(), n) != n) {
      LogUnreadableSector(disc, Drive, start, done, n, a.data());
      return ReadFailure(Drive);
    }
    const uint8_t* diff = std::mismatch(a.data(), a.data() + n, b.data()).first;
    if (diff != a.data() + n) {
      const int64_t offset = done + (diff - a.data());
      AddToLogFmt(LK_ERROR, QStringLiteral("Verification: sector %d of the disc differs from the image at offset %d"),
                  {int64_t(start) + offset / kVerifySector, offset});
      return mismatch;
    }
  }
  check.Tick(size, size);
  return {};
}

}  // namespace

bool TEngineRun::VerificationRequested() const { return FSettings->Gen_VerifyMedia() || FTweak.VerifyAfterBurn(); }

bool TEngineRun::StartVerification() {
  TAbstractDevice* drive = WriteEngine() ? WriteEngine()->Device() : nullptr;
  const TKindReadBack readBack = FProject->KindInfo().ReadBack;
  if (!drive || readBack == TKindReadBack::None) {
    AddToLog(LK_WARNING, QStringLiteral("This kind of project cannot be verified: the disc was not read back"));
    return false;
  }
  AddToLog(LK_INFO, QStringLiteral("Verifying the written disc..."));
  FDisplay.SetStepCaption(LocaliseText(QStringLiteral("Verifying the written disc...")));
  FDisplay.ShowTimeText(QString());
  FDisplay.SetProgress(0, 1, 0);
  SetState(TRunState::Verifying);
  drive->Ready(30);
  const TDateTime started = Now();
  // What the check reads is handed over now: the run's own fields stay on this thread.
  const int32_t first = std::max(FBuffer->SectorIndexMin(), 0);
  const int64_t written = int64_t(std::max(FBuffer->SectorIndexMax(), 0)) * kVerifySector;
  TReadBackCheck::TWork work;
  if (readBack == TKindReadBack::TreeFiles)
    work = [tree = UdfImage.get(), drive, written](TReadBackCheck& check) {
      return VerifyTreeSession(*tree, *drive, written, check);
    };
  else
    work = [image = FTemporaryImageFile, drive, first](TReadBackCheck& check) {
      return VerifyImageFile(image, *drive, first, check);
    };
  if (!FCheck) FCheck = std::make_unique<TReadBackCheck>(FPoster);
  FCheck->Start(
      std::move(work),
      [this](int64_t position, int64_t max) { FDisplay.SetProgress(0, std::max<int64_t>(max, 1), position); },
      [this, started](const TReadBackResult& result) { VerificationDone(result, started); });
  return true;
}

void TEngineRun::StopVerification() {
  if (FCheck) FCheck->Stop();
}

void TEngineRun::VerificationDone(const TReadBackResult& result, TDateTime started) {
  // Reading back is no burning time: the record and the total burning time leave it out.
  FStarttime += Now() - started;
  if (result.ReadFailed) FMediaStats.SetErrorCode(result.SenseKey, result.Asc, result.AscQ);
  if (!result.Equal) {
    AddToLog(LK_CRITICAL, QStringLiteral("Verification failed: the disc does not read back as written"));
    FWriteFailed = true;
    SetSuccess(0);
  } else if (FCancelled) {
    // The write itself is complete; only its check was stopped.
    AddToLog(LK_WARNING, QStringLiteral("Verification cancelled: the disc is written but was not fully checked"));
  } else {
    AddToLog(LK_INFO, QStringLiteral("Verification done: the disc reads back as written"));
  }
  FinishFinalisedWrite();
}
