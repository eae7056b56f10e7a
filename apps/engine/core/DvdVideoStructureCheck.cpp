// The DVD-Video folder of a project checked before its image is laid out: each
// information file, or its backup where the file itself is damaged, must describe the
// title sets as they will be written; its sector fields are then brought in line with
// the image, and the copy that passed is written as both IFO and BUP.

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "apps/engine/core/EngineRun.h"
#include "apps/manager/project/FenwixProject.h"
#include "dvd/titleset/IfoConsistency.h"
#include "dvd/titleset/IfoPairCheck.h"
#include "dvd/titleset/TitleSetReAllocator.h"
#include "foundation/log/Log.h"
#include "foundation/system/FileHelpers.h"
#include "foundation/system/PathText.h"
#include "image/tree/FileEntry.h"
#include "image/tree/ImageTree.h"
#include "platform/system/ShellFolders.h"

namespace {

QString InVideoTs(const QString& name) { return QStringLiteral("VIDEO_TS\\") + name; }

}  // namespace

// A DVD-Video project, or an image file of a tree with VIDEO_TS.IFO at its root: choosing
// the image file turns a DVD-Video project into an image-creation one, and its IFO
// pointers must still be made to match the image's layout.
bool TEngineRun::HoldsDvdVideo() const {
  const TProjectKindInfo& kind = FProject->KindInfo();
  if (!kind.Video && kind.DiscTarget) return false;
  return UdfImage->FindMediaFile(InVideoTs(IfoFileName(0))) != nullptr;
}

bool TEngineRun::CheckDvdVideoStructure() {
  // Players read a DVD-Video through UDF 1.02 only: an image file of a data project
  // holding one gets it too, beside the file systems chosen.
  if (!UdfImage->IncludeUdf || UdfImage->UDF_Rev() != UDF_102) {
    AddToLog(LK_IMPORTANT, QStringLiteral("The selection holds a DVD-Video: UDF 1.02 is added so that DVD players "
                                          "can read it"));
    UdfImage->IncludeUdf = true;
    UdfImage->SetUDF_Rev(UDF_102);
  }
  const auto inTree = [this](const QString& name) { return UdfImage->FindMediaFile(InVideoTs(name)) != nullptr; };
  // A title VOB the information files do not count would be laid inside its set and
  // shift every set after it.
  QString problem = VobSequenceProblem(inTree);
  // The information files are checked against their folder: what the folder holds and
  // the project leaves out would be missing from the disc.
  if (problem.isEmpty()) {
    const TFileEntry* vmg = UdfImage->FindMediaFile(InVideoTs(IfoFileName(0)));
    const TTitleSetReAllocator map(ExtractFileDirPart(vmg->OriginalFilePath(), true));
    for (const QString& file : map.FileList()) {
      const QString name = ExtractFileNamePart(file).toUpper();
      if (!inTree(name)) {
        problem = QStringLiteral("%1 is in the folder but not in the project").arg(name);
        break;
      }
    }
  }
  if (!problem.isEmpty()) {
    AddToLogFmt(LK_CRITICAL, QStringLiteral("The DVD-Video folder can't be written: %s"), {problem});
    FCancelled = true;
    FWindow.CloseWindow();
    return false;
  }
  if (!CheckIfo(0)) return false;
  for (int i = 1; i <= TTitleSetReAllocator::kMaxTitleSet; ++i) {
    if (!UdfImage->FindMediaFile(InVideoTs(IfoFileName(i)))) break;
    if (!CheckIfo(i)) return false;
  }
  return true;
}

bool TEngineRun::CheckIfo(int TsIndex) {
  // Logged by the names they get on the disc, whatever their case in the folder.
  const QString ifoName = IfoFileName(TsIndex), bupName = BupFileName(TsIndex);
  TFileEntry* ifoEntry = UdfImage->FindMediaFile(InVideoTs(ifoName));
  if (!ifoEntry) return true;
  TFileEntry* bupEntry = UdfImage->FindMediaFile(InVideoTs(bupName));
  const TTitleSetReAllocator map(ExtractFileDirPart(ifoEntry->OriginalFilePath(), true));
  const TIfoPairCheck pair =
      CheckIfoPair(ifoEntry->OriginalFilePath(), bupEntry ? bupEntry->OriginalFilePath() : QString(), map);
  const auto refuse = [&](const QString& reason) {
    AddToLogFmt(LK_CRITICAL, QStringLiteral("%s contains bogus data and can't be repaired."),
                {ifoName + QStringLiteral(" (") + reason + QStringLiteral(")")});
    FCancelled = true;
    FWindow.CloseWindow();
    return false;
  };
  if (!pair.Kept) {
    if (TsIndex > 0 && pair.IfoEmpty) {
      AddToLogFmt(LK_ERROR, QStringLiteral("%s is empty."), {ifoName});
      return true;
    }
    if (pair.BupProblem.isEmpty()) return refuse(pair.IfoProblem);
    if (pair.BupProblem == pair.IfoProblem) return refuse(pair.IfoProblem + QStringLiteral(", and so does ") + bupName);
    return refuse(pair.IfoProblem + QStringLiteral("; ") + bupName + QStringLiteral(": ") + pair.BupProblem);
  }
  if (pair.FromBackup)
    AddToLogFmt(LK_IMPORTANT, QStringLiteral("%s is damaged (%s). Restoring it from %s"),
                {ifoName, pair.IfoProblem, bupName});
  bool reallocated = false;
  try {
    reallocated = pair.Kept->ReallocateVTS();
  } catch (const std::exception& e) {
    return refuse(QString::fromUtf8(e.what()));
  }
  const QString keptFile = pair.Kept->FileName();
  if (reallocated) {
    AddToLogFmt(LK_IMPORTANT, QStringLiteral("%s/BUP reallocated to keep DVD VIDEO structure compatibility"),
                {ifoName});
    QString temp;
    try {
      temp = pair.Kept->SaveToTempFile(TempIfoFolder());
    } catch (const EQelError& e) {
      AddToLogFmt(LK_CRITICAL, QStringLiteral("Error during media structures construction : %s"),
                  {QString::fromUtf8(e.what())});
      FCancelled = true;
      FWindow.CloseWindow();
      return false;
    }
    ifoEntry->ChangeSourceFile(temp, true);
    if (bupEntry) bupEntry->ChangeSourceFile(temp, false);
  } else if (pair.FromBackup) {
    ifoEntry->ChangeSourceFile(keptFile, false);
  } else if (bupEntry && CompareFileContents(keptFile, bupEntry->OriginalFilePath()) != 0) {
    AddToLogFmt(LK_IMPORTANT, QStringLiteral("%s doesn't match %s. Regenerating BUP from IFO"), {bupName, ifoName});
    bupEntry->ChangeSourceFile(keptFile, false);
  }
  return true;
}

// Our own private folder: information files rewritten for the disc are made there.
QString TEngineRun::TempIfoFolder() const {
  QString folder = fenwix::platform::UserAppDataFolder() + QStringLiteral("/Qel/IfoTemp");
  QDir().mkpath(folder);
  QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  return folder;
}
