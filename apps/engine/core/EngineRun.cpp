#include "apps/engine/core/EngineRun.h"

#include <QFile>
#include <algorithm>
#include <thread>

#include "apps/engine/core/AudioCdImageBuilder.h"
#include "apps/engine/core/ReadBackCheck.h"
#include "apps/engine/core/RunProgram.h"
#include "apps/engine/core/ScanProgress.h"
#include "apps/manager/project/FenwixProject.h"
#include "audiosource/source/AudioFileProbe.h"
#include "drive/media/MediaInsertedDetails.h"
#include "drive/scsi/AspiConnector.h"
#include "apps/engine/core/EngineUses.h"
#include "apps/engine/core/EngineWriter.h"
#include "apps/engine/core/Etr.h"
#include "foundation/streams/Stream.h"
#include "drive/scsi/ProcessorProbes.h"
#include "foundation/locale/LocaliseText.h"
#include "foundation/log/Log.h"
#include "foundation/settings/FenwixSettings.h"
#include "image/tree/ImageTree.h"
#include "mediaio/components/MediaComponents.h"
#include "platform/registry/Registry.h"
#include "platform/system/ShellFolders.h"

using fenwix::platform::Registry;

namespace {

const QString kCompletionStatus = QStringLiteral("CompletionStatus");
const QString kLastWriteDevice = QStringLiteral("LastWriteDevice");
// How long joining the users of the shared files waits for a clean-up to end.
constexpr uint32_t kJoinSharedFilesMs = 10000;

std::optional<int> ReadInt(const Registry& reg, const QString& name) {
  if (reg.GetDataType(name) != fenwix::platform::REG_DWORD) return std::nullopt;
  return reg.ReadInteger(name);
}

}  // namespace

// FFmpeg and its many libraries take most of a data run's start-up, so they load only
// when a run first probes or decodes audio.
bool TEngineRun::MediaReady() {
  static const bool ready = [] {
    const bool loaded = ApplyMediaComponents(true);
    if (!loaded)
      AddToLog(LK_WARNING, QStringLiteral("The media libraries cannot be loaded; audio CDs cannot be written"));
    return loaded;
  }();
  return ready;
}

TEngineRun::TEngineRun(IEngineWindow& window, IBufferPoster& poster, TCmdLine cmdLine, QString productKey)
    : FWindow(window),
      FDisplay(window.Display()),
      FPoster(poster),
      FCmdLine(std::move(cmdLine)),
      FProductKey(std::move(productKey)) {
  try {
    Registry reg(fenwix::platform::HKEY_CURRENT_USER);
    if (reg.OpenKey(FProductKey, true)) {
      reg.WriteInteger(kCompletionStatus, -1);
      reg.DeleteValue(kLastWriteDevice);
    }
  } catch (const fenwix::platform::ERegistryException&) {
    // The values stay as they were; the run goes on.
  }
  AppDataFolder = fenwix::platform::AllUsersAppDataFolder() + QStringLiteral("/Qel/");
  FSettings = std::make_unique<TFenwixSettings>(FProductKey);
  FSettings->Save();
  UdfImage = std::make_unique<TImageTree>();
  UdfImage->OnLog = ForwardToLog();
  FProject = std::make_unique<TFenwixProject>(*FSettings);
  FProject->MediaProbe = [](const QString& path, int64_t& duration, int& audioStreams) {
    return MediaReady() && ProbeAudioFile(path, duration, audioStreams);
  };
  FAudioDurationProbe = &ProbeAudioDuration;
  FProbeThreads = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1U, 8U));
  FBuffer = std::make_unique<TBuffer>(poster, 2048, 1600, 16);
  FBuffer->OnStart = [this](TBuffer&, int32_t, int32_t) { BufferStarted(); };
  FBuffer->OnStop = [this](TBuffer&, bool aborted) { BufferStopped(aborted); };
  FPH.SetBaseKey(QStringLiteral("Software\\Qel\\FenwixDVD"));
  TimeEstim = std::make_unique<TEtr>();
  TimeEstim->SetDisplayPeriod(3000);
  TimeEstim->SetPollPeriod(7000);
  TimeEstim->SetNoEtrDelay(15000);
  TimeEstim->SetRatePerSecond(75);
  TimeEstim->OnPoll = [this](TEtr*, int32_t& position) { TimeEstimPoll(position); };
  TimeEstim->OnDisplay = [this](TEtr*) { TimeEstimDisplay(); };
  // This engine uses the shared temporary files from now until it goes, so another
  // engine's clean-up leaves them alone meanwhile.
  FAppMutex = fenwix::platform::SharedUse::Join(kEngineSharedFilesUse, kJoinSharedFilesMs);
  if (!FAppMutex)
    AddToLog(LK_WARNING, QStringLiteral("The shared temporary files cannot be guarded: this run cleans none up"));
}

TEngineRun::~TEngineRun() {
  TimeEstim->OnDisplay = nullptr;  // stopping it shows nothing on a window going away
}

QString QuestionName(TQuestion q) {
  switch (q) {
    case TQuestion::VideoDvd: return QStringLiteral("VideoDvd");
    case TQuestion::BluRay: return QStringLiteral("BluRay");
    case TQuestion::AudioCd: return QStringLiteral("AudioCd");
    case TQuestion::EraseMedia: return QStringLiteral("EraseMedia");
    case TQuestion::BlankErasable: return QStringLiteral("BlankErasable");
    case TQuestion::AudioCdLength: return QStringLiteral("AudioCdLength");
    case TQuestion::SizeLimit: return QStringLiteral("SizeLimit");
    case TQuestion::SwitchToMultisession: return QStringLiteral("SwitchToMultisession");
    case TQuestion::AbortWrite: return QStringLiteral("AbortWrite");
    case TQuestion::OpenImageFolder: return QStringLiteral("OpenImageFolder");
    case TQuestion::UnreadableAudio: return QStringLiteral("UnreadableAudio");
    case TQuestion::AudioDecodeProblems: return QStringLiteral("AudioDecodeProblems");
  }
  return {};
}

void TEngineRun::Show() {
  if (TCustomLog* log = TCustomLog::Instance(); log && !log->Files().empty()) {
    log->File(0).set_max_line(FSettings->Log_MaxLines());
    log->File(0).set_storage_style(LSS_APPEND_TOP);
  }
  FTweak.DecodeCmdLine(FCmdLine);
}

void TEngineRun::SetState(TRunState State) {
  FState = State;
  // A window left open after the end blocks no scheduled backup; Retry runs anew.
  if (Finished(State))
    FWriting.reset();
  else if (!FWriting)
    FWriting = fenwix::platform::SharedUse::Join(kEngineWritingUse, kJoinSharedFilesMs);
  FDisplay.ShowState(State);
}

void TEngineRun::FirstActivation() {
  FPH.SetActive(true);
  SetState(TRunState::Preparing);
  try {
    LogStartLines();
    LoadProject();
  } catch (const std::exception& e) {
    AddToLog(LK_CRITICAL, QString::fromUtf8(e.what()));
    EndFailedSequence();
  }
}

void TEngineRun::EndFailedSequence() {
  FWindow.CloseWindow();
  FCancelled = true;
  Completion();
}

void TEngineRun::LogStartLines() {
  QString system = QStringLiteral("64 bits native system");
  if (IsWow64() || GetNativeProcessorArchitecture() == 0)
    system = QStringLiteral("32 bits native system");
  else if (IsX64System())
    system = QStringLiteral("64 bits (Amd) native system");
  else if (IsIA64System())
    system = QStringLiteral("64 bits (Itanium) native system");
  AddToLog(LK_INFO, system);
  if (TCustomLog* log = TCustomLog::Instance()) {
    log->AddBasicInfo(LK_INFO);
    log->AddCommandLine(true, LK_INFO);
    log->AddLog(LK_INFO, QStringLiteral("-------------------------"));
    log->AddMemory(LK_INFO);
    log->AddLog(LK_INFO, QStringLiteral("--- Memory information ---"));
  }
}

void TEngineRun::ProjectLoaded(bool Loaded) {
  try {
    if (Loaded && ChooseDestination() && CheckProjectSize() && ProcessProject()) {
      if (FTweak.HasMainCaption()) FDisplay.SetMainCaption(FTweak.MainCaption());
      return;
    }
  } catch (const std::exception& e) {
    AddToLog(LK_CRITICAL, QString::fromUtf8(e.what()));
  }
  EndFailedSequence();
}

void TEngineRun::RefuseRun(const QString& Text) {
  AddToLog(LK_ERROR, Text);
  FDisplay.SetStepCaption(LocaliseText(Text));
  FWindow.ShowRefusal(LocaliseText(Text));
}

void TEngineRun::CancelClick() {
  if (FBuffer->Buffering()) {
    if (AskToAbortTheWrite()) {
      FCancelled = true;
      AddToLog(LK_CRITICAL, QStringLiteral("Process cancelled"));
      UdfImage->Abort_Query = true;
      FBuffer->AbortBuffer();
    }
  } else if (FSendingStats) {
    FDisplay.ShowTimeText(LocaliseText(QStringLiteral("Sending media stats, please be patient...")));
  } else if (FState == TRunState::Verifying) {
    // The check owns the tree while it reads; it is asked to stop at its next step.
    FCancelled = true;
    StopVerification();
  } else {
    if (FCancelled) AddToLog(LK_CRITICAL, QStringLiteral("Process cancelled"));
    FCancelled = true;
    UdfImage->Abort_Query = true;
    StopBackgroundStep();
  }
  // A finished run's button reads "Close".
  if (Finished(FState)) FWindow.CloseWindow();
}

void TEngineRun::Interrupt(const QString& Signal) {
  AddToLogFmt(LK_CRITICAL, QStringLiteral("Process interrupted by %s"), {Signal});
  if (Finished(FState)) {
    FWindow.CloseWindow();
    return;
  }
  if (FState == TRunState::Finalising) {
    // Like Cancel, which is off meanwhile: a disc half closed would be worse than either.
    AddToLog(LK_IMPORTANT, QStringLiteral("The disc is being closed; the run ends once the drive has finished"));
    return;
  }
  FCancelled = true;
  UdfImage->Abort_Query = true;
  if (FBuffer->Buffering()) {
    AddToLog(LK_CRITICAL, QStringLiteral("Process cancelled"));
    FBuffer->AbortBuffer();
  } else if (FState == TRunState::Verifying) {
    StopVerification();
  } else {
    StopBackgroundStep();
  }
}

void TEngineRun::StopBackgroundStep() {
  if (FScan) FScan->Stop();
  if (FAudioImage) FAudioImage->Stop();
}

bool TEngineRun::BackgroundStepRunning() const {
  return (FScan && FScan->Running()) || (FAudioImage && FAudioImage->Running());
}

bool TEngineRun::CancelRequested() {
  if (UdfImage->Abort_Query && !FCancelled) {
    FCancelled = true;
    AddToLog(LK_CRITICAL, QStringLiteral("Process cancelled"));
  }
  return FCancelled;
}

bool TEngineRun::AskToAbortTheWrite() {
  return FWindow.Ask(TQuestion::AbortWrite,
                     LocaliseText(QStringLiteral("Writing in progress. Do you still want to abort?")),
                     false) == TAnswer::Yes;
}

bool TEngineRun::CloseQuery() {
  if (FCloseQueryDone) return true;
  if (FState == TRunState::Verifying) {
    // Closing stops the check; the completion step then closes the window.
    FCancelled = true;
    StopVerification();
    return false;
  }
  if (BackgroundStepRunning()) {
    // Likewise the scan and the audio CD image's build; their end closes the window.
    FCancelled = true;
    StopBackgroundStep();
    return false;
  }
  bool canClose = true;
  if (FBuffer->Buffering()) {
    if (AskToAbortTheWrite()) FBuffer->AbortBuffer();
    canClose = false;  // the completion step closes the window once the buffer stopped
  }
  if (canClose && FSuccess != 1) {
    if (!Finished(FState)) SetState(TRunState::FinishedFailed);
    FCloseQueryDone = true;
  }
  return canClose;
}

void TEngineRun::Close() {
  TimeEstim->Stop();
  // The project's own ISO file is never deleted; a temporary image is.
  if (!FProject->KindInfo().OwnIsoFile && !FTemporaryImageFile.isEmpty() && QFile::exists(FTemporaryImageFile))
    QFile::remove(FTemporaryImageFile);
  try {
    Registry reg(fenwix::platform::HKEY_CURRENT_USER);
    if (reg.OpenKey(FProductKey, false)) {
      reg.WriteInteger(kCompletionStatus, CompletionStatus());
      if (FWriteDevice != 0) reg.WriteString(kLastWriteDevice, QString(QLatin1Char(FWriteDevice)));
    }
  } catch (const fenwix::platform::ERegistryException& e) {
    AddToLog(LK_ERROR, QString::fromUtf8(e.what()));
  }
}

void TEngineRun::Destroy() {
  FWriting.reset();
  FAppMutex.reset();
  // A success runs only the success command; every other outcome the failure one.
  if (FSuccess == 1) {
    if (FTweak.HasStartOnSuccess()) RunProgram(FTweak.StartOnSuccess(), 10000, true);
  } else if (FTweak.HasStartOnFailure()) {
    RunProgram(FTweak.StartOnFailure(), 10000, true);
  }
}

bool TEngineRun::OtherInstanceRunning() { return !SharedFilesAlone(); }

std::optional<fenwix::platform::SharedUse::Alone> TEngineRun::SharedFilesAlone() {
  // Without its own use (it could not join, or it has gone) an engine cleans nothing.
  auto alone = FAppMutex ? FAppMutex->TryAlone() : std::nullopt;
  FMultiInstanceStatus = alone ? 0 : 1;
  return alone;
}

TWindowPlacement TEngineRun::LoadWindowPlacement() const {
  TWindowPlacement placement;
  try {
    Registry reg(fenwix::platform::HKEY_CURRENT_USER);
    if (!reg.OpenKeyReadOnly(FProductKey)) return placement;
    placement.Maximised = reg.GetDataType(QStringLiteral("WinMax")) == fenwix::platform::REG_DWORD &&
                          reg.ReadBool(QStringLiteral("WinMax"));
    placement.X = ReadInt(reg, QStringLiteral("WinX"));
    placement.Y = ReadInt(reg, QStringLiteral("WinY"));
    placement.Width = ReadInt(reg, QStringLiteral("WinWidth"));
    placement.Height = ReadInt(reg, QStringLiteral("WinHeight"));
    placement.LVTimeWidth = ReadInt(reg, QStringLiteral("LVTimeWidth")).value_or(140);
  } catch (const fenwix::platform::ERegistryException&) {
  }
  return placement;
}

void TEngineRun::SaveWindowPlacement(const TWindowPlacement& placement) const {
  try {
    Registry reg(fenwix::platform::HKEY_CURRENT_USER);
    if (!reg.OpenKey(FProductKey, false)) return;
    reg.WriteBool(QStringLiteral("WinMax"), placement.Maximised);
    if (placement.Y) reg.WriteInteger(QStringLiteral("WinY"), *placement.Y);
    if (placement.X) reg.WriteInteger(QStringLiteral("WinX"), *placement.X);
    if (placement.Height) reg.WriteInteger(QStringLiteral("WinHeight"), *placement.Height);
    if (placement.Width) reg.WriteInteger(QStringLiteral("WinWidth"), *placement.Width);
    reg.WriteInteger(QStringLiteral("LVTimeWidth"), placement.LVTimeWidth);
  } catch (const fenwix::platform::ERegistryException& e) {
    AddToLog(LK_ERROR, QString::fromUtf8(e.what()));
  }
}

bool TEngineRun::SetDetailedView(bool value) {
  FSettings->SetDisp_ShowDetails(value);
  FSettings->Save();
  if (value == FDetailedView) return false;
  FDetailedView = value;
  return true;
}
