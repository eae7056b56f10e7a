// Where the run writes: the writer dialog (a drive or the ISO image file), the erase
// question, the preparation of the disc, the temporary image name and the claim of
// the drive.

#include <QFileInfo>
#include <algorithm>

#include "apps/engine/core/DiskControllers.h"
#include "apps/engine/core/EngineRun.h"
#include "apps/engine/core/Etr.h"
#include "apps/manager/project/FenwixProject.h"
#include "drive/scsi/AbstractDevice.h"
#include "drive/media/MediaInsertedDetails.h"
#include "drive/media/UnwrittenStart.h"
#include "drive/mmc/ProfileTables.h"
#include "drive/scsi/AspiConnector.h"
#include "apps/engine/core/EngineWriter.h"
#include "apps/engine/core/ProjectFacts.h"
#include "drive/write/WriteEngine.h"
#include "foundation/locale/LocaliseText.h"
#include "foundation/log/Log.h"
#include "foundation/settings/FenwixSettings.h"
#include "image/tree/ImageTree.h"
#include "image/tree/VolumeParameters.h"
#include "platform/clock/Clock.h"
#include "platform/ipc/RuntimeFolder.h"

namespace {

// A letter no drive answers to now (its drive was unplugged, its folder removed): said
// with the writers there are, which each name their letter.
void LogMissingWriter(char letter, const std::vector<std::pair<char, QString>>& writers) {
  QStringList names;
  for (const auto& writer : writers) names << writer.second;
  AddToLogFmt(LK_ERROR, QStringLiteral("The writer %s: is not there: no drive has that letter now. %s"),
              {QString(QLatin1Char(letter)),
               names.isEmpty() ? QStringLiteral("No writer is connected.")
                               : QStringLiteral("The writers are: %1.").arg(names.join(QStringLiteral(", ")))});
}

}  // namespace

TAspi& TEngineRun::Drives() {
  if (!FAspi) {
    FAspi = std::make_unique<TAspi>();
    FAspi->notify_device_arrival_removal = false;
    if (!FAspi->Connect()) AddToLog(LK_ERROR, QStringLiteral("The optical drives cannot be reached"));
  }
  return *FAspi;
}

std::vector<std::pair<char, QString>> TEngineRun::Writers(bool Rescan) {
  TAspi& drives = Drives();
  if (Rescan) drives.Scan_Devices(true);
  std::vector<std::pair<char, QString>> out;
  for (int i = 0; i < drives.DeviceCount(); ++i) {
    TAbstractDevice* d = drives.GetDevice(i);
    if (d->Online() && d->DosDevice() != 0)
      out.emplace_back(d->DosDevice(), QString::fromStdString(d->EndUserFriendlyUnitString()));
  }
  return out;
}

TWriteEngine* TEngineRun::WriteEngine() const { return FWriter ? &FWriter->Engine() : nullptr; }

TAbstractDevice* TEngineRun::DeviceOfLetter(char Letter) { return Drives().GetDeviceByDosDevice(Letter); }

void TEngineRun::RefreshDisc() {
  FDisc = FWriter ? FWriter->ReadDisc(FProject->KindInfo().SectorSize) : TDiscDetails{};
}

bool TEngineRun::AcceptWriter(const TWriterChoice& choice) {
  if (choice.VolumeNameEdited && FProject->KindInfo().LabelEditable && !choice.VolumeName.trimmed().isEmpty()) {
    FVolumeName = choice.VolumeName.trimmed();
    FVolumeNameFromDialog = true;  // the name the user edited is the one written
  }
  if (choice.IsoFile) {
    const char* word = FProject->KindInfo().Word;
    if (!FProject->KindInfo().IsoTargetAllowed) {
      AddToLogFmt(LK_ERROR, QStringLiteral("A %s project is written to a disc, not into an image file"),
                  {QString::fromLatin1(word ? word : "")});
      return false;
    }
    // An image file needs a name: never build into an empty path.
    QString file = FProject->ISOImageInfos().OriginalFile();
    if (!FWindow.AskImageFile(file) || file.trimmed().isEmpty()) {
      AddToLog(LK_WARNING, QStringLiteral("No image file was chosen"));
      return false;
    }
    FProject->ISOImageInfos().SetOriginalFile(file);
    FWriter.reset();
    FDevice = nullptr;
    FIsoWriter = true;
    FWriteDevice = 0;
    FProject->SetProjectMode(PROJECT_KIND_CREATEISO);
    return true;
  }
  // Each OK looks at the disc afresh: the erase question may be asked once in it.
  FRefusal.clear();
  FEraseChoice = TEraseChoice::Unasked;
  LookAtWriter(choice.Letter);
  if (FWriterBusy) {
    ReportBusyWriter(DeviceOfLetter(choice.Letter));
    return false;
  }
  if (!FDevice) {
    FDisplay.SetStepCaption(LocaliseText(QStringLiteral("Please select a writer")));
    AddToLog(LK_WARNING, QStringLiteral("No writer selected"));
    if (choice.Letter != 0) LogMissingWriter(choice.Letter, Writers(false));
    return false;
  }
  FChosenSpeed = choice.Speed;
  FChosenSpeedAnswered = choice.Answered;
  if (!FDisc.Present) {
    FDisplay.SetStepCaption(LocaliseText(QStringLiteral("Please insert a writable media.")));
    AddToLog(LK_WARNING, QStringLiteral("No media in the selected writer"));
    return false;
  }
  // The dialog's judgement of the disc's kind, on every road (an answer file, a
  // scheduled run): a disc whose kind cannot take the project is never written.
  if (!DiscKindSuits()) {
    AddToLogFmt(LK_ERROR, QStringLiteral("The media (%s) can't be used for this project: %s"),
                {FDisc.ProfileName, DiscStatusText().simplified()});
    return false;
  }
  return CheckDiscCapacity() && PromptToErase();
}

void TEngineRun::ReportBusyWriter(const TAbstractDevice* device) {
  FDisplay.SetStepCaption(
      LocaliseText(QStringLiteral("The selected device is busy. Choose another device or retry at a later time.")));
  // Without a runtime folder no drive can ever be claimed: that is the cause to show.
  if (const std::string problem = fenwix::platform::RuntimeFolderProblem(); !problem.empty())
    AddToLogFmt(LK_ERROR, QStringLiteral("The writer cannot be reserved: %s"), {QString::fromStdString(problem)});
  else if (device && !device->ReserveProblem().empty())
    AddToLogFmt(LK_ERROR, QStringLiteral("The writer cannot be reserved: %s"),
                {QString::fromStdString(device->ReserveProblem())});
  else
    AddToLog(LK_WARNING,
             QStringLiteral("The selected device is busy. Choose another device or retry at a later time."));
}

const TDiscDetails& TEngineRun::LookAtWriter(char Letter) {
  TAbstractDevice* device = Letter ? DeviceOfLetter(Letter) : nullptr;
  if (FDevice && device != FDevice) FDevice->Unclaim_exclusive_use();
  // Claimed before any command: a drive another run writes on is not even asked about
  // its disc, let alone opened.
  FWriterBusy = device && !device->Claim_exclusive_use(true);
  if (FWriterBusy) {
    FDevice = nullptr;
    FWriter.reset();
    FMediaDetails.reset();
    FDisc = {};
    return FDisc;
  }
  if (device != FDevice || !FWriter) {
    FDevice = device;
    FWriter = device ? std::make_unique<TEngineWriter>(*device) : nullptr;
    if (!FPreviousSessions) {
      FPreviousSessions = std::make_unique<TImageTree>();
      FPreviousSessions->OnLog = ForwardToLog();
    }
    FMediaDetails =
        device ? std::make_unique<TMediaInsertedDetails>(device, *FPreviousSessions, FSettings.get()) : nullptr;
  }
  if (FMediaDetails) {
    FMediaDetails->SetRequiredSize(FRequiredSize);
    FMediaDetails->Populate(FProject->ProjectMode());
  }
  if (device) {
    FIsoWriter = false;
    FWriteDevice = device->DosDevice();
    FProject->SetDefaultWriter(FWriteDevice);
  }
  RefreshDisc();
  return FDisc;
}

bool TEngineRun::DiscSuits() const { return FMediaDetails && FDisc.Present && FMediaDetails->Suitable(); }

bool TEngineRun::DiscKindSuits() const {
  if (!FMediaDetails || FMediaDetails->DiscKind() == DK_NO_DISC) return true;
  return DiscTakesProject(FMediaDetails->DiscKind(), FDisc.Profile, FProject->ProjectMode());
}

bool TEngineRun::MultisessionSwitchOffered() const {
  const TMultisessionDiscStatus ms = FMediaDetails ? FMediaDetails->MultisessionStatus() : Ms_None;
  return (ms == Ms_ImportPreviousSessions || ms == Ms_AskForImport) &&
         FProject->ProjectMode() != PROJECT_KIND_MULTISESSION;
}

void TEngineRun::AnswerMultisessionSwitch(bool Switch) {
  if (!FMediaDetails) return;
  FMediaDetails->SetMultisessionStatus(Switch ? Ms_ImportPreviousSessions : Ms_SkipPreviousSession);
  if (Switch) FProject->SetProjectMode(PROJECT_KIND_MULTISESSION);
}

QString TEngineRun::DiscStatusText() const {
  if (FWriterBusy)
    return LocaliseText(QStringLiteral("The selected device is busy.")) + "\n" +
           LocaliseText(QStringLiteral("Choose another device or retry at a later time."));
  QString header, description;
  if (FMediaDetails)
    FMediaDetails->StatusHint(header, description, FProject->ProjectMode() == PROJECT_KIND_MULTISESSION);
  if (header.isEmpty()) header = FDisc.Present ? FDisc.ProfileName : LocaliseText(QStringLiteral("No media"));
  return header + "\n" + description;
}

bool TEngineRun::PromptToErase() {
  if (FIsoWriter || FProject->ProjectMode() == PROJECT_KIND_CREATEISO) return true;
  if (!FDevice || !FWriter) return false;
  // Nothing to erase on a blank disc or one the drive cannot erase; one answer per look.
  if (FDisc.DiscStatus == TDiscStatus::Empty || !FDisc.Erasable) return true;
  if (FEraseChoice != TEraseChoice::Unasked) return FEraseChoice != TEraseChoice::Declined;
  // A rewritable disc formatted but never written is complete to the drive, yet nothing
  // on it would be erased: it is written as it is.
  if (IsOverwriteProfile(FDisc.Profile) && HasUnwrittenStart(FDevice)) {
    AddToLogFmt(LK_INFO, QStringLiteral("The media (%s) holds no data: it is written without erasing"),
                {FDisc.ProfileName});
    return true;
  }
  const TMultisessionDiscPolicy policy = FProject->MultisessionInfos().MultisessionDiscPolicy;
  if ((FProject->ProjectMode() == PROJECT_KIND_MULTISESSION &&
       (policy == MDP_EraseThenWriteButDontClose || policy == MDP_EraseThenWriteThenClose)) ||
      FSettings->Rw_AutoErase()) {
    FEraseChoice = TEraseChoice::Erase;
    return true;
  }
  const TAnswer a = FWindow.Ask(TQuestion::EraseMedia,
                                LocaliseText(QStringLiteral("This media contains data already.")) + "\r\n" +
                                    LocaliseText(QStringLiteral("If you click YES, its content will be erased.")),
                                true);
  FEraseChoice = a == TAnswer::Yes ? TEraseChoice::Erase : TEraseChoice::Declined;
  if (a == TAnswer::No) {
    AddToLogFmt(LK_IMPORTANT,
                QStringLiteral("Opening tray: media (%s) is erasable but user has disallowed its erasure"),
                {FDisc.ProfileName});
    RefuseDisc(QStringLiteral("Please insert another writable media."));
  } else if (a != TAnswer::Yes) {
    AddToLogFmt(LK_IMPORTANT, QStringLiteral("The erasure of the media (%s) was cancelled"), {FDisc.ProfileName});
  }
  return a == TAnswer::Yes;
}

bool TEngineRun::EraseDisc() {
  if (!FWriter) return true;
  // The format events show the erase: its animation, progress and log line.
  BindFormatEvents();
  FDisplay.SetStepCaption(LocaliseText(QStringLiteral("Erasing %1...")).arg(FDisc.ProfileName));
  FDevice->LockTray();
  // Only an erase the user agreed to, or the preparation a blank disc needs: a disc
  // used as it is keeps its data.
  bool ok = true;
  if (FEraseChoice == TEraseChoice::Erase)
    ok = FWriter->Erase(!FSettings->Rw_SlowErase());
  else if (FDisc.DiscStatus == TDiscStatus::Empty)
    ok = PrepareBlankDisc();
  // Locked for the erase only: a run that stops before its write must not leave the
  // tray locked; the write start locks it again until the write has ended.
  FDevice->UnlockTray();
  if (!ok) AddToLog(LK_CRITICAL, QStringLiteral("Formatting media failed."));
  FDisplay.SetStepCaption({});
  return ok;
}

bool TEngineRun::PrepareBlankDisc() {
  if (FDisc.Profile == PROFILE_DVDRW_SEQUENTIAL) {
    // Restricted overwrite has no sessions: a project that keeps the disc writable
    // writes it as it is, in sequential recording.
    if (ProjectKeepsDiscOpen(FProject.get())) {
      AddToLog(LK_INFO, QStringLiteral("DVD-RW kept in sequential recording, so that it takes further sessions"));
      return true;
    }
    AddToLog(LK_INFO, QStringLiteral("Formatting DVD-RW for restricted overwrite"));
  }
  return FWriter->Prepare();
}

void TEngineRun::BindFormatEvents() {
  TWriteEngine* engine = WriteEngine();
  if (!engine) return;
  engine->OnFormatStart = [this](void*) {
    FStateBeforeFormat = FState;
    SetState(TRunState::Formatting);
    AddToLogFmt(LK_INFO, QStringLiteral("Erasing %s..."), {FDisc.ProfileName});
    FDisplay.SetStepCaption(LocaliseText(QStringLiteral("Erasing %1...")).arg(FDisc.ProfileName));
    FDisplay.SetProgress(0, 65535, 0);
  };
  engine->OnFormatProgress = [this](void*, TDateTime, TDateTime left, uint16_t p) { ShowLongOpProgress(left, p); };
  engine->OnFormatDone = [this](void*, bool) {
    if (FState == TRunState::Formatting) SetState(FStateBeforeFormat);
  };
}

QString TEngineRun::PreselectedWriteSpeed() {
  if (FTweak.HasWriteSpeed()) return QString::asprintf("%.1fx", double(FTweak.WriteSpeed()));
  if (FTweak.AutoWriteSpeed()) return QStringLiteral("Max");
  return FProject->DefaultWriteSpeed();
}

void TEngineRun::TakeWriteSpeed() {
  // The user's pick in the dialog, else what the command line (or its ini file), else
  // what the project names; none of them, or "Max" ("Auto"), is the fastest the disc takes.
  QString source, wanted;
  if (!FChosenSpeed.isEmpty()) {
    source = FChosenSpeedAnswered ? QStringLiteral("answer file") : QStringLiteral("writer selection dialog");
    wanted = FChosenSpeed;
  } else if (FTweak.HasWriteSpeed() || FTweak.AutoWriteSpeed()) {
    source = FCmdLine.FindSwitch(QStringLiteral("ini")) ? QStringLiteral("ini file") : QStringLiteral("command line");
    wanted = PreselectedWriteSpeed();
  } else {
    source = QStringLiteral("project");
    wanted = FProject->DefaultWriteSpeed();
  }
  FUserFloatSpeed = TFxCDTweak::SpeedFromText(wanted);
  if (FUserFloatSpeed == 0 && std::any_of(wanted.begin(), wanted.end(), [](QChar c) { return c >= u'1' && c <= u'9'; }))
    AddToLogFmt(LK_WARNING, QStringLiteral("Writing speed \"%s\" is no speed a drive takes: the automatic one is used"),
                {wanted});
  if (FUserFloatSpeed > 0)
    AddToLogFmt(LK_IMPORTANT, QStringLiteral("Writing speed from %s: x%.1f selected"),
                {source, double(FUserFloatSpeed)});
  else
    AddToLogFmt(LK_IMPORTANT, QStringLiteral("Writing speed from %s: Max selected"), {source});
}

bool TEngineRun::ReselectWriter() {
  if (FTweak.HasVolumeName())
    FVolumeName = FTweak.VolumeName();
  else if (!FVolumeNameIsSet && !FVolumeNameFromDialog)
    FVolumeName = ComputeVolumeName(false);
  FChosenSpeed.clear();
  if (!FWindow.SelectWriter(*this)) return false;
  TakeWriteSpeed();
  // The label goes into the tree now; a drive's disc check has set it already.
  if (FProject->KindInfo().LabelEditable) EnsureVolumeName();
  return true;
}

bool TEngineRun::ChooseDestination() {
  TFenwixProject& p = *FProject;
  if (p.ProjectMode() != PROJECT_KIND_CREATEISO) {
    if (!ReselectWriter()) return false;  // the dialog logged why
    if (FWriter && !EraseDisc()) return false;
  }
  switch (p.ProjectMode()) {
    case PROJECT_KIND_CREATEISO:
      FTemporaryImageFile = p.ISOImageInfos().OriginalFile();
      if (FTemporaryImageFile.isEmpty()) {
        AddToLog(LK_ERROR, QStringLiteral("No ISO image file name given. Burn process can't start"));
        return false;
      }
      AddToLogFmt(LK_INFO, QStringLiteral("Writing ISO image to \"%s\""), {FTemporaryImageFile});
      break;
    case PROJECT_KIND_BURNISO:
      FTemporaryImageFile = p.ISOImageInfos().OriginalFile();
      AddToLogFmt(LK_INFO, QStringLiteral("Burning from \"%s\" ISO image"), {FTemporaryImageFile});
      break;
    default:
      FTemporaryImageFile = QStringLiteral("FenwixImage");
      FSettings->BuildTempFileName(FTemporaryImageFile, FRequiredSize);
  }
  if (FAspi) AddToLog(LK_INFO, QString::fromStdString(FAspi->LogReport()));
  if (FDevice) {
    AddToLogFmt(
        LK_INFO, QStringLiteral("Writing device used : %s"),
        {QString::fromStdString(FDevice->EndUserFriendlyUnitString() + " (" + FDevice->DeviceIdentity() + ")")});
  }
  LogDiskControllers(TCustomLog::Instance());
  LogSettingsSummary();
  return true;
}
