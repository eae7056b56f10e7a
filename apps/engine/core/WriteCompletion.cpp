// After the ring buffer stopped: the outcome, the statistics record, the disc's
// finalisation, the optional verification, another copy, and the drive's release.

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <filesystem>

#include "apps/engine/core/EngineRun.h"
#include "apps/engine/core/Etr.h"
#include "apps/engine/core/VersionInfo.h"
#include "apps/manager/project/FenwixProject.h"
#include "foundation/locale/LocaliseText.h"
#include "drive/scsi/AbstractDevice.h"
#include "drive/write/CloseTrack.h"
#include "drive/write/MediaFinalizer.h"
#include "drive/write/WriteEngine.h"
#include "foundation/log/Log.h"
#include "foundation/system/OwnTemporaryFolder.h"
#include "foundation/settings/FenwixSettings.h"
#include "foundation/streams/Stream.h"
#include "platform/registry/Registry.h"
#include "platform/system/ShellFolders.h"

void TEngineRun::BufferStopped(bool Aborted) {
  ReadStream.reset();
  SetSuccess(FCancelled ? 255 : 0);
  TimeEstim->Stop();
  TMedia_Stat_Record& msr = FMediaStats.Msr;
  msr.BurnSize = uint32_t(std::max(FBuffer->SectorIndexMax(), 0));
  // The block that failed was handed over but not written.
  const int32_t failedAt = FFailedSector.load();
  const bool failedInside = failedAt >= FBuffer->SectorIndexMin() && failedAt < FBuffer->WriterPosition();
  msr.WrittenSize = (failedInside ? failedAt : FBuffer->WriterPosition()) - FBuffer->SectorIndexMin();
  const int32_t left = FBuffer->SectorIndexMax() - FBuffer->WriterPosition();
  // A refused last block ends the buffer as its end would: the failed sector tells them apart.
  const bool failed = Aborted || left > 0 || FFailedSector >= 0;
  FWriteFailed = failed;
  if (failed) {
    // A cancel is a cancel, however close to the end it came; a session the disc had
    // no room for is never closed.
    if (!FCancelled && !FFailedOutOfRoom && (FFailedSector < 0 || FFailedSector > 2000) && left < 256) {
      AddToLog(LK_ERROR, QStringLiteral("Write failure reported at the very end. Media may be playable."));
      FinaliseDisc();
      return;
    }
    if (FCancelled || (FFailedSector >= 0 && FFailedSector <= 2000)) ReportEarlyFailure();
    FlushAndLetGoOfTheDrive();
    RecordMediaStats();
    ShowErrorState(true);
    return;
  }
  SetSuccess(FBuffer->WriterPosition() != 0 ? 1 : 254);
  FinaliseDisc();
}

void TEngineRun::FinaliseDisc() {
  if (WriteEngine() && WriteEngine()->Finalize()) return;  // continues in FinalizeDone
  AddToLog(LK_ERROR, QStringLiteral("Finalization hasn't started. Media has been properly written, however may "
                                    "require to be finalized."));
  FlushAndLetGoOfTheDrive();
  RecordMediaStats();
  CompleteProcess();
}

void TEngineRun::ReportEarlyFailure() {
  if (FCancelled) {
    AddToLog(LK_IMPORTANT, QStringLiteral("Burn process manually cancelled by user."));
    return;
  }
  if (FPH.GetBoolean(QStringLiteral("Web_media_stats"), false) && FMediaStats.GetRealWorldMediaStats(0))
    LogSuccessRates(FMediaStats.WebAnswer());
  if (!FFailedBesideTheMedium) {
    AddToLog(LK_IMPORTANT, QStringLiteral("We suggest trying another brand of media."));
    AddToLog(LK_IMPORTANT, QStringLiteral("Most of the time, this is caused by media compatibility."));
  }
  AddToLog(LK_IMPORTANT, QStringLiteral("Write has failed at the very beginning of the burning process."));
}

void TEngineRun::RecordMediaStats() {
  TMedia_Stat_Record& msr = FMediaStats.Msr;
  msr.CompletionTime = FWriteStarted ? Now() - FStarttime : 0;
  TVersionInfo version;
  version.GetProcessInfos();
  msr.WritingMode = WriteEngine() ? WriteEngine()->WritingModeName().toStdString() : std::string();
  msr.SoftID = "F4";
  msr.SoftVersion = version.FileVersion().toStdString();
  const int32_t n = FPH.GetInteger(QStringLiteral("AttemptCount"), 0);
  msr.Ctr = n + 1;
  if (FSettings->Stat_Allow()) {
    FPH.SetInteger(QStringLiteral("AttemptCount"), n + 1);
    if (!FMediaStats.Config().Host.isEmpty()) {
      FDisplay.SetStepCaption(LocaliseText(QStringLiteral("Sending anonymous statistics...")));
      AddToLog(LK_INFO, QStringLiteral("Sending anonymous statistics..."));
      FSendingStats = true;
      FMediaStats.SubmitToTheWeb();
      FSendingStats = false;
    }
  } else {
    msr.Ctr = 0;
  }
  const QString name = QStringLiteral("media_stats.log");
  const QString fallback = fenwix::platform::UserAppDataFolder() + QStringLiteral("/Qel/");
  QDir().mkpath(AppDataFolder);
  QDir().mkpath(fallback);
  if (!FMediaStats.AddToFile(AppDataFolder + name, fallback + name))
    AddToLog(LK_WARNING, QStringLiteral("The media statistics could not be recorded"));
}

void TEngineRun::FinalizeDone(bool Success) {
  if (!Success) {
    // Written but not closed: the record says the write failed, with the drive's answer
    // to the step that failed (later commands may have cleared the drive's own).
    FWriteFailed = true;
    SetSuccess(0);
    const TMediaFinalizer& f = WriteEngine()->Finalise();
    const TSense& sense = f.FailureSense();
    FMediaStats.SetErrorCode(sense.Key, sense.Asc, sense.AscQ);
    AddToLogFmt(LK_ERROR, QStringLiteral("Finalization failed at \"%s\" - %s"),
                {QString::fromStdString(f.FailedStep().empty() ? std::string("start") : f.FailedStep()),
                 QString::fromStdString(f.FailureText())});
  } else {
    NoteWhatTheDiscBecame();
    if (VerificationRequested() && StartVerification()) return;  // ends in VerificationDone, before the record
  }
  FinishFinalisedWrite();
}

void TEngineRun::FinishFinalisedWrite() {
  SetState(TRunState::Completing);
  RecordMediaStats();
  if (TAbstractDevice* drive = WriteEngine()->Device()) {
    drive->SpinDown();
    drive->UnlockTray();
    drive->Unclaim_exclusive_use();
    drive->Ready(5);
  }
  AddToLogFmt(LK_INFO, QStringLiteral("Total burning time %s"),
              {DateTimeToQDateTime(Now() - FStarttime).toString(QStringLiteral("HH:mm:ss.zzz"))});
  LogAverageSpeed();
  CompleteProcess();
}

void TEngineRun::CloseDvdPlusRw() {
  if (!WriteEngine() || WriteEngine()->LastProfile != PROFILE_DVDPLUSRW) return;
  if (!SendCloseTrackSession(WriteEngine()->Device(), true, false))
    AddToLog(LK_ERROR, QStringLiteral("De-Icing DVD+RW has failed. Wait a few minutes before trying to eject this "
                                      "media, a background format is in progress"));
}

void TEngineRun::CompleteProcess() {
  if (FCancelled || !WriteEngine()) {
    SetState(FSuccess == 1 ? TRunState::FinishedOk : TRunState::FinishedFailed);
    FWindow.CloseWindow();
    return;
  }
  const bool anotherCopy = FSettings->We_AnotherCopy() && FSuccess == 1;
  const bool staysOpen = FSettings->Gen_DoNotCloseOnCompletion() || anotherCopy;
  TRunOutcome outcome;
  outcome.Failed = FWriteFailed;
  if (FWriteFailed) {
    // A written disc whose check failed is no failed write: the user should know which.
    const QString text = FVerificationFailed ? QStringLiteral("The disc was written, but its verification failed")
                                             : QStringLiteral("Write failed");
    AddToLog(LK_CRITICAL, text);
    FDisplay.SetStepCaption(LocaliseText(text));
  } else {
    AddToLog(LK_INFO, QStringLiteral("Write completed"));
    const QString done = LocaliseText(QStringLiteral("Write completed"));
    FDisplay.SetStepCaption(FDiscEndNote.isEmpty() ? done : done + u'\n' + FDiscEndNote);
    CloseDvdPlusRw();
    if (FSettings->Gen_VerifyMedia()) RunMediaStructureCheck();
    if (anotherCopy) {
      FDisplay.SetStepCaption(QString());
      FDisplay.ShowTimeText(QString());
      outcome.RetryCaption = LocaliseText(QStringLiteral("Another copy"));
    } else {
      CleanMp3TempFolder();
    }
  }
  ReleaseDrive();
  if (staysOpen) {
    FDisplay.ShowTimeText(QString());
    outcome.OpenDetails = SetDetailedView(true);
  }
  SetState(FWriteFailed ? TRunState::FinishedFailed : TRunState::FinishedOk);
  FDisplay.ShowOutcome(outcome);
  if (!staysOpen) FWindow.CloseWindow();
}

void TEngineRun::RunMediaStructureCheck() {
  QString folder;
  try {
    fenwix::platform::Registry reg(fenwix::platform::HKEY_LOCAL_MACHINE);
    if (reg.OpenKeyReadOnly(QStringLiteral("Software\\Qel"))) folder = reg.ReadString(QStringLiteral("Pelmark"));
  } catch (const fenwix::platform::ERegistryException&) {
  }
  const QString program = QDir(folder).filePath(QStringLiteral("pelmark"));
  TAbstractDevice* drive = WriteEngine()->Device();
  drive->Unclaim_exclusive_use();
  drive->UnlockTray();
  if (folder.isEmpty() || !QFileInfo(program).isExecutable()) {
    AddToLog(LK_INFO, QStringLiteral("Media structure check has been requested, but Qel Pelmark is not installed"));
    return;
  }
  AddToLog(LK_INFO, QStringLiteral("Media structure check started..."));
  FDisplay.SetStepCaption(LocaliseText(QStringLiteral("Media structure check started...")));
  // The program and its argument apart: no shell reads the path.
  QProcess check;
  QEventLoop loop;
  QObject::connect(&check, &QProcess::finished, &loop, &QEventLoop::quit);
  QObject::connect(&check, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
  check.start(program, {QStringLiteral("/scan=") + QChar::fromLatin1(drive->DosDevice())});
  if (check.waitForStarted()) loop.exec();
  AddToLog(LK_INFO, QStringLiteral("Media structure check finished..."));
  FDisplay.SetStepCaption(LocaliseText(QStringLiteral("Media structure check finished")));
}

void TEngineRun::FlushAndLetGoOfTheDrive() {
  TAbstractDevice* drive = WriteEngine() ? WriteEngine()->Device() : nullptr;
  if (!drive) return;
  drive->SynchronizeCache();
  NoteADiscTheStopClosed();
  drive->Unclaim_exclusive_use();
  drive->UnlockTray();
  if (FSettings->Gen_Eject()) drive->OpenTray(true, 5);
}

void TEngineRun::ReleaseDrive() {
  TAbstractDevice* drive = WriteEngine() ? WriteEngine()->Device() : nullptr;
  if (!drive) return;
  CloseDvdPlusRw();
  drive->Unclaim_exclusive_use();
  drive->UnlockTray();
  if (FSettings->Gen_Eject() || FSettings->We_AnotherCopy()) drive->OpenTray(true, 5);
}

void TEngineRun::ShowErrorState(bool ShowRetry) {
  // A cancel is no error: the caption says what the user did.
  FDisplay.SetStepCaption(FCancelled ? LocaliseText(QStringLiteral("Process cancelled"))
                                     : LocaliseText(QStringLiteral("There were errors, see details.")));
  FDisplay.ShowTimeText(QString());
  TRunOutcome outcome;
  outcome.Failed = true;
  if (ShowRetry) outcome.RetryCaption = LocaliseText(QStringLiteral("Retry"));
  outcome.OpenDetails = SetDetailedView(true);
  SetState(TRunState::FinishedFailed);
  FDisplay.ShowOutcome(outcome);
}

void TEngineRun::RetryClick() {
  SetState(TRunState::Preparing);
  FCancelled = false;
  FWriteFailed = false;
  FVerificationFailed = false;
  FCloseQueryDone = false;
  AddToLog(LK_INFO, QStringLiteral("Retry button clicked"));
  // The same image on the disc now in the drive.
  if (!WriteEngine()) {
    ShowErrorState(false);
  } else if (!WriteEngine()->Device()->WaitForNewlyInsertedMediaReadiness(30)) {
    // No disc (an open tray): the user is asked for one and may retry.
    AddToLog(LK_WARNING, QStringLiteral("No media in the drive"));
    ShowErrorState(true);
    FDisplay.SetStepCaption(LocaliseText(QStringLiteral("Please insert a writable media.")));
  } else if (!StartWrite()) {
    ShowErrorState(false);
  }
}

void TEngineRun::CleanMp3TempFolder() {
  if (FProject->ProjectMode() != PROJECT_KIND_AUDIOMP3) return;
  const auto alone = SharedFilesAlone();
  if (!alone) return;
  // Only a folder the suite made (it holds the marker); a folder of the user's stays.
  const QString folder = FSettings->We_MP3TempFolder();
  if (!IsOwnTemporaryFolder(folder)) return;
  std::error_code ec;
  std::filesystem::remove_all(folder.toStdString(), ec);
}
