// The image of the project, laid out completely before anything is written: the data
// session's structures (with the previous session imported on an appendable disc, and
// the DVD-Video information files checked) in a cache file, from which and from the
// sources the image is streamed to the disc or into the ISO file.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <memory>

#include "apps/engine/core/EngineRun.h"
#include "apps/manager/project/FenwixProject.h"
#include "foundation/locale/LocaliseText.h"
#include "drive/mmc/ProfileTables.h"
#include "drive/media/SessionToImport.h"
#include "drive/read/ScsiDeviceStream.h"
#include "drive/write/WriteEngine.h"
#include "foundation/log/Log.h"
#include "foundation/settings/FenwixSettings.h"
#include "foundation/system/FileHelpers.h"
#include "foundation/system/SizeText.h"
#include "foundation/system/TargetFile.h"
#include "image/tree/DirEntry.h"
#include "image/tree/FileEntry.h"
#include "image/tree/ImageStream.h"
#include "image/tree/ImageTree.h"
#include "image/tree/LayoutRefusal.h"

namespace {

constexpr int64_t kSector = 2048;
// A dual-layer DVD+R: the disc size of an image-file target.
constexpr uint32_t kDvdPlusRDlSectors = 4173824;

// ISO 9660 records a file's size in 32 bits.
bool HasFileOverIsoLimit(TImageTree& tree) {
  QList<TFileEntry*> files;
  tree.rootdir().PopulateFileList(files);
  return std::any_of(files.begin(), files.end(), [](const TFileEntry* f) { return f->Size() > 0xFFFFFFFFLL; });
}

// Logs why path may not take the image; true when it may.
bool IsoTargetAccepted(const QString& path) {
  const QString refusal = TargetFileRefusal(path);
  if (refusal.isEmpty()) return true;
  AddToLogFmt(LK_ERROR, QStringLiteral("Cannot create \"%s\": it %s; it was left untouched"), {path, refusal});
  return false;
}

}  // namespace

bool TEngineRun::ProcessProject() {
  bool ok = false;
  if (FIsoTargetFile.isEmpty()) FIsoTargetFile = ProjectIsoFile(FProject.get());
  switch (FProject->ProjectMode()) {
    // An MP3 disc carries its converted files as data. An audio CD goes on to the write
    // once its image is decoded.
    case PROJECT_KIND_AUDIOCD: return StartAudioCdImage();
    case PROJECT_KIND_CREATEISO:
      if (BuildDataStructures() && WriteIsoTarget()) {
        AddToLog(LK_INFO, QStringLiteral("Media not written, due to settings"));
        SetSuccess(1);
        FDisplay.SetStepCaption(QString());
        const QString text =
            LocaliseText(QStringLiteral("Image file \"%s\" created.")).replace(QStringLiteral("%s"), FIsoTargetFile) +
            QStringLiteral("\r\n") + LocaliseText(QStringLiteral("Do you want to open the containing folder ?"));
        if (FWindow.Ask(TQuestion::OpenImageFolder, text, false) == TAnswer::Yes) FWindow.ShowInFolder(FIsoTargetFile);
      }
      FWindow.CloseWindow();
      return false;
    case PROJECT_KIND_BURNISO:
      ok = !FIsoTargetFile.isEmpty() && QFileInfo(FIsoTargetFile).isFile();
      if (!ok) {
        AddToLogFmt(LK_ERROR, QStringLiteral("ISO image file \"%s\" not found"), {FIsoTargetFile});
        FWindow.CloseWindow();
      } else {
        FTemporaryImageFile = FIsoTargetFile;
        FRequiredSize = QFileInfo(FIsoTargetFile).size();
        FImageReady = true;
      }
      break;
    default: ok = BuildDataStructures(); break;
  }
  return ok && !CancelRequested() && StartWrite();
}

bool TEngineRun::BuildDataStructures() {
  if (CancelRequested()) return false;
  FDisplay.SetStepCaption(LocaliseText(QStringLiteral("Building media structures...")));
  UdfImage->OnBuildProgress = [this](QObject*, int value, TBUILD_IMAGE_OP op) { ImageBuildProgress(value, op); };
  UdfImage->OnFileError = [this](QObject*, TFILE_PROBLEM_KIND kind, TFileEntry* file) {
    return ImageFileError(kind, UdfImage->ContinueOnFileError, file ? file->OriginalFilePath() : QString());
  };
  if (WriteEngine() && !ProjectSkipsImport(FProject.get()) && !ImportPreviousSession()) return false;

  // The kind may have changed since the tree was set up (the ISO-file writer was chosen).
  UdfImage->SetCacheStrategy(FProject->ImageCacheStrategy());
  // The structures (and the file data the strategy caches) go into a cache of their own;
  // the image is then streamed from it and from the sources, into an ISO file or a disc.
  {
    QString name = QStringLiteral("Kestory");
    if (!FSettings->BuildTempFileName(name, UdfImage->EstimatedCacheSize())) {
      AddToLog(LK_ERROR, QStringLiteral("Unable to find a place for the temporary files."));
      FWindow.CloseWindow();
      return false;
    }
    FTemporaryImageFile =
        QFileInfo(name).path() + QStringLiteral("/") + QFileInfo(name).completeBaseName() + QStringLiteral(".cache");
    CleanCacheGarbage(FTemporaryImageFile);
  }
  UdfImage->SetLastSession(
      !(FProject->ProjectMode() == PROJECT_KIND_MULTISESSION && ProjectClosesDisc(FProject.get())));
  if (UdfImage->IncludeUdf && !UdfImage->IncludeIso && !UdfImage->IncludeJoliet && UdfImage->UDF_Rev() >= UDF_201)
    AddToLog(LK_IMPORTANT, QStringLiteral("UDF only filesystem has been selected, you need a system that reads UDF "
                                          "2.01 or later to read this disc"));
  if (HasFileOverIsoLimit(*UdfImage)) {
    if (UdfImage->IncludeIso || UdfImage->IncludeJoliet || !UdfImage->IncludeUdf)
      AddToLog(LK_IMPORTANT, QStringLiteral("The selection contains file bigger than 2 Gigabytes, Filesystem is "
                                            "forced to UDF only. DVD may not be readable on old OS."));
    UdfImage->IncludeIso = UdfImage->IncludeJoliet = false;
    UdfImage->IncludeUdf = true;
  }
  // A target that cannot be written is refused before the image is built; its room is
  // checked once the whole image's size is known (WriteIsoTarget).
  if (FProject->ProjectMode() == PROJECT_KIND_CREATEISO && !IsoTargetAccepted(FIsoTargetFile)) {
    FWindow.CloseWindow();
    return false;
  }
  if (HoldsDvdVideo() && !CheckDvdVideoStructure()) return false;

  try {
    if (WriteEngine()) {
      UdfImage->SetDiscSize(uint32_t(std::clamp<int64_t>(WriteEngine()->FreeSpace(true), 0, UINT32_MAX)));
      WriteEngine()->FreeSpace(false);  // back to the real next writable address
    } else {
      UdfImage->SetDiscSize(kDvdPlusRDlSectors);
    }
    const bool built = UdfImage->BuildStructures(FTemporaryImageFile, true);
    // The copy of the cached files stopped part way: the cache is not the image.
    if (CancelRequested()) {
      FWindow.CloseWindow();
      return false;
    }
    if (!built) throw std::runtime_error("the session layout does not match the structures written");
  } catch (const ELayoutRefused& e) {
    FCancelled = true;
    AddToLogFmt(LK_CRITICAL, QStringLiteral("Error during media structures construction : %s"),
                {QString::fromUtf8(e.what())});
    FWindow.CloseWindow();
    return false;
  } catch (const std::exception& e) {
    FCancelled = true;
    AddToLogFmt(LK_CRITICAL, QStringLiteral("Error during media structures construction : %s"),
                {QString::fromUtf8(e.what())});
    FWindow.CloseWindow();
    return false;
  }
  return UdfImage->ImageSize() > 0;
}

bool TEngineRun::ImportPreviousSession() {
  TWriteEngine& engine = *WriteEngine();
  TAbstractDevice* drive = engine.Device();
  engine.Profile();
  // The session goes behind the last closed one. One left open is closed only once the
  // image is known to fit (CloseOpenSessionBeforeWrite): the start and the room are
  // those its close leaves.
  // Asked first: its cache flush completes a disc-at-once write a stopped run left.
  if (engine.IsBlank()) return true;
  const int64_t freeBlocks = engine.FreeSpace(false);
  const uint32_t start = uint32_t(std::max(engine.FirstSectorIndex, 0));
  const TSessionToImport session = FindSessionToImport(drive);
  bool read = false;
  const int64_t before = UdfImage->TotalFilecount();
  try {
    if (session.Start >= 0) {
      const int64_t size = start > 0 ? int64_t(start) * 2048 : TSCSIDevice_Stream::kAddressableBytes;
      TSCSIDevice_Stream medium(drive, 0, size);
      medium.Driver().SetLogicalReadRetry(1);
      read = UdfImage->ReadFileSystem(medium, uint32_t(session.Start), session.Recorded);
    }
  } catch (const std::exception&) {
    read = false;
  }
  if (!read) {
    // Written from the disc's start, the session replaces what is there; behind data it
    // can neither take nor lay itself out at its real start, it would be unreadable.
    if (start == 0) return true;
    AddToLogFmt(LK_ERROR,
                QStringLiteral("The file system already on the disc (sector %d) cannot be read: no session is "
                               "added, and the disc is left as it is."),
                {session.Start});
    FWindow.CloseWindow();
    return false;
  }
  // The session starts at the next writable sector and may use every free block.
  UdfImage->SetSessionLimit(start, uint32_t(std::clamp<int64_t>(freeBlocks, 0, UINT32_MAX)));
  // A session still open counts as the disc's last until it is closed.
  const int number = engine.SessionCount + (engine.SessionAfterClose().Closes ? 1 : 0);
  AddToLogFmt(LK_INFO, QStringLiteral("Generating session %d - Start %d - Size %d"),
              {number, int64_t(start), freeBlocks});
  if (UdfImage->TotalFilecount() > before || before == 0) {
    if (before == 0) {
      AddToLog(LK_IMPORTANT, QStringLiteral("There is no file to add or update in this multisession media"));
      FWindow.CloseWindow();
      return false;
    }
    if (FSettings->Ms_PreserveVolumeName()) UdfImage->SetCopyPsVolumeDescription(true);
  }
  return true;
}

bool TEngineRun::CloseOpenSessionBeforeWrite() {
  TWriteEngine& engine = *WriteEngine();
  const TWriteEngine::TSessionAfterClose next = engine.SessionAfterClose();
  if (!next.Closes) return true;
  if (!engine.CloseOpenSession()) return false;
  engine.FreeSpace(false);
  if (engine.FirstSectorIndex == next.Start) return true;
  AddToLogFmt(LK_ERROR,
              QStringLiteral("The open session was closed, but the next session starts at sector %d, not at %d: "
                             "nothing was written. Insert the disc again to add the session."),
              {int64_t(engine.FirstSectorIndex), next.Start});
  return false;
}

bool TEngineRun::WriteIsoTarget() {
  const int64_t total = UdfImage->ImageSize() * kSector;
  const int64_t free = GetDiskFreeBytes(QFileInfo(FIsoTargetFile).absolutePath());
  // The new image is complete beside the old one before it replaces it.
  if (free >= 0 && free < total) {
    AddToLogFmt(LK_ERROR,
                QStringLiteral("ISO image will not fit in the target destination (%s). Required size %s, available %s"),
                {FIsoTargetFile, FormatByteSize(total), FormatByteSize(free)});
    return false;
  }
  if (!IsoTargetAccepted(FIsoTargetFile)) return false;
  if (QFileInfo::exists(FIsoTargetFile))
    AddToLogFmt(LK_IMPORTANT, QStringLiteral("The image file \"%s\" exists: the new image replaces it"),
                {FIsoTargetFile});
  FDisplay.SetStepCaption(LocaliseText(QStringLiteral("Building ISO image on HD...")));
  int64_t written = 0;
  try {
    // Written beside the target and put in place at the end: a failed run leaves no half image.
    TTargetFile out(FIsoTargetFile);
    TImageStream stream(*UdfImage, FTemporaryImageFile);
    // A megabyte per write; small sources are read ahead only for a read that takes them
    // whole. Left unfilled: the stream fills what is written, and a small image touches
    // only the pages it needs.
    constexpr int64_t kBufferBytes = 512 * kSector;
    const auto buffer = std::make_unique_for_overwrite<char[]>(kBufferBytes);
    for (int64_t n; (n = stream.Read(buffer.get(), kBufferBytes)) > 0;) {
      if (FCancelled || UdfImage->Abort_Query) {
        AddToLog(LK_CRITICAL, QStringLiteral("Process cancelled"));
        return false;
      }
      out.Write(buffer.get(), n);
      written += n;
      FDisplay.SetProgress(0, total, written);
    }
    if (written != total)
      throw std::runtime_error("the image stream delivered " + std::to_string(written / kSector) +
                               " sectors instead of " + std::to_string(total / kSector));
    out.Commit();
  } catch (const std::exception& e) {
    AddToLogFmt(LK_ERROR, QStringLiteral("Cannot write \"%s\": %s"), {FIsoTargetFile, QString::fromUtf8(e.what())});
    return false;
  }
  return true;
}

void TEngineRun::ImageBuildProgress(int Value, uint8_t Type) {
  switch (Type) {
    case 0: FDisplay.SetStepCaption(LocaliseText(QStringLiteral("Background operation in progress..."))); break;
    case 1:
      FDisplay.SetStepCaption(LocaliseText(QStringLiteral("Getting files...")));
      FDisplay.SetProgress(0, 65535, 0);
      break;
    case 2:
    case 8: FDisplay.SetProgress(0, 65535, Value & 0xFFFF); break;
    case 4: FDisplay.SetStepCaption(LocaliseText(QStringLiteral("Checking media..."))); break;
    case 5: FDisplay.SetStepCaption(LocaliseText(QStringLiteral("Building image structures..."))); break;
    case 6: FDisplay.SetStepCaption(LocaliseText(QStringLiteral("Writing image structures..."))); break;
    case 7:
      FDisplay.SetStepCaption(LocaliseText(FProject->ProjectMode() == PROJECT_KIND_CREATEISO
                                               ? QStringLiteral("Building ISO image on HD...")
                                               : QStringLiteral("Writing cached files...")));
      FDisplay.SetProgress(0, 65535, 0);
      break;
    case 255:
      FDisplay.SetStepCaption(LocaliseText(QStringLiteral("Initializing write process...")));
      FImageReady = true;
      FRequiredSize = UdfImage->ImageSize() * ProjectWriteSectorSize(FProject.get());
      break;
    default: break;
  }
}

bool TEngineRun::ImageFileError(int Type, bool Fix, const QString& FileName) {
  QString reason;
  switch (Type) {
    case 1: reason = QStringLiteral("can't be opened."); break;
    case 2: reason = QStringLiteral("is bigger than expected."); break;
    case 3: reason = QStringLiteral("is smaller than expected."); break;
    case 255: reason = QStringLiteral("has been aborted by user."); break;
    default: reason = QStringLiteral("has an unknown Problem."); break;
  }
  AddToLogFmt(LK_INFO, QStringLiteral("file \"%s\" %s"), {FileName, reason});
  if (!FSettings->Fs_WarnOnFileChange()) return Fix;
  return FWindow.AskFileProblem(FileName, Type, Fix);
}

void TEngineRun::CleanCacheGarbage(const QString& Name) {
  const auto alone = SharedFilesAlone();
  if (!alone) return;
  // Only in the suite's own temporary folder, never wherever the name happens to lie.
  const QString folder = QFileInfo(Name).absolutePath();
  const QString own = QFileInfo(FSettings->We_TempFolder()).absoluteFilePath();
  if (own.isEmpty() || QDir::cleanPath(folder) != QDir::cleanPath(own)) return;
  int count = 0;
  int64_t bytes = 0;
  // The cache files end ".cac" and two more characters, any case; matched by hand, as
  // a name filter compiles a pattern.
  for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::Files)) {
    const QString name = f.fileName();
    if (name.size() < 6 || QStringView(name).sliced(name.size() - 6, 4).compare(u".cac", Qt::CaseInsensitive) != 0)
      continue;
    const int64_t size = f.size();
    if (QFile::remove(f.absoluteFilePath())) {
      ++count;
      bytes += size;
    }
  }
  if (count > 0)
    AddToLogFmt(LK_INFO, QStringLiteral("Cache garbage cleaned: %d files (%s)"), {count, FormatByteSize(bytes)});
}
