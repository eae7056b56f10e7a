// The evaluation of the inserted disc: readiness first, then the disc information, the
// profile and sizes through a write engine, and what the disc's state means for the
// project.

#include "drive/media/MediaInsertedDetails.h"

#include "drive/media/MediaInsertedState.h"
#include "drive/media/MediaTexts.h"
#include <QStringList>
#include "drive/mmc/DeviceSupportIdentifier.h"
#include "drive/mmc/DiscInformation.h"
#include "drive/mmc/DiscStructures.h"
#include "drive/mmc/MediaIdentifier.h"
#include "drive/mmc/ModePage2A.h"
#include "drive/media/SessionToImport.h"
#include "drive/lists/DeviceWrapper.h"
#include "drive/write/WriteEngine.h"
#include "foundation/log/Log.h"
#include "foundation/settings/FenwixSettings.h"
#include "foundation/streams/StreamInterfaces.h"
#include "image/tree/ImageTree.h"
#include "platform/base/QelError.h"

using media_texts::L;
using media_texts::NotReady;

TMediaInsertedDetails::TMediaInsertedDetails(TAbstractDevice* device, TImageTree& previousSessions,
                                             TFenwixSettings* settings)
    : FDevice(device), FPreviousSessions(previousSessions), FSettings(settings), FState(std::make_unique<TState>()) {}

TMediaInsertedDetails::~TMediaInsertedDetails() = default;

bool TMediaInsertedDetails::Populate(int projectKind) {
  const bool result = Evaluate(projectKind);
  Publish();
  return result;
}

bool TMediaInsertedDetails::Evaluate(int projectKind) {
  auto s = std::make_unique<TState>();
  {
    std::lock_guard guard(FLock);
    const TState& last = FPending ? *FPending : *FState;
    s->MultisessionStatus = last.MultisessionStatus;
    s->DefaultSpeed = last.DefaultSpeed;
    s->RequiredSize = FRequiredSize;
  }
  s->ProjectKind = projectKind;
  {
    std::lock_guard commands(FCommandLock);
    Run(projectKind, *s);
  }
  const bool result = s->Result;
  std::lock_guard guard(FLock);
  FPending = std::move(s);
  return result;
}

void TMediaInsertedDetails::SetRequiredSize(int64_t bytes) {
  std::lock_guard guard(FLock);
  FRequiredSize = bytes;
}

void TMediaInsertedDetails::Publish() {
  std::unique_lock guard(FLock);
  if (!FPending) return;
  FState = std::move(FPending);
  // The settings belong to the publishing (dialog) thread: read them here, not in
  // the evaluation.
  if (FState->Suitable && FState->DefaultSpeed == 0) {
    const e_media_type family = DiscInfos(FState->Kind).EMediaType;
    guard.unlock();
    const float stored = StoredDefaultSpeed(family);
    guard.lock();
    if (FState->DefaultSpeed == 0) FState->DefaultSpeed = stored;
  }
}

void TMediaInsertedDetails::Run(int projectKind, TState& s) {
  // MultisessionStatus is carried over on purpose; the rest starts afresh.
  s.ReadyStatus = READYSTATUS_NOMEDIA;
  if (FDevice == nullptr) {
    s.ReadyStatusID = RSI_ISO_OUTPUT;
    s.ReadyStatusAsString = L("ISO image creation mode.");
    s.Kind = DK_ISO;
    s.Suitable = true;
    s.Result = true;
    return;
  }
  TDevBusyStatus busy = DEV_NOT_BUSY;
  s.ReadyStatus = FDevice->ReadyStatus(busy);
  const bool incompatible = s.ReadyStatus != READYSTATUS_READY && FDevice->SenseKey() == 0x02 &&
                            FDevice->Asc() == 0x30 && FDevice->AscQ() == 0;
  int32_t early = -1;
  if (incompatible)
    early = RSI_NO_WRITABLE_DISC;
  else if (FDevice->GetExclusiveUseState() == DEU_EXTERNALLY_OWNED)
    early = RSI_USED_ELSEWHERE;
  else if (FDevice->IsTrayOpen())
    early = RSI_TRAY_OPEN;
  else if (FDevice->IsTrayClosedAndNoMediaInserted())
    early = RSI_NO_DISC;
  else if (FDevice->IsTrayClosedAndInvalidMedia())
    early = RSI_NO_WRITABLE_DISC;
  else if (s.ReadyStatus == READYSTATUS_CHANGING)
    early = RSI_PARSING;
  if (early >= 0) {
    s.ReadyStatusID = early;
    s.Result = true;
  } else {
    s.Result = true;
    EvaluateDisc(projectKind, s);
  }

  // A disc that cannot take the project starts its multisession choice afresh; a ready
  // DVD or Blu-ray keeps it as a ready CD does.
  if (!s.Suitable) s.MultisessionStatus = Ms_None;
  switch (s.ReadyStatusID) {
    case RSI_TRAY_OPEN: s.ReadyStatusAsString = NotReady("tray opened."); break;
    case RSI_PARSING: s.ReadyStatusAsString = L("Please, wait while the disc is being parsed..."); break;
    case RSI_USED_ELSEWHERE:
      s.ReadyStatusAsString = L("Selected drive is currently used by another application.");
      break;
    case RSI_NO_WRITABLE_DISC: s.ReadyStatusAsString = NotReady("no writable disc in selected device."); break;
    case RSI_NO_DISC: s.ReadyStatusAsString = NotReady("no disc found in selected device."); break;
    default: break;
  }
}

void TMediaInsertedDetails::EvaluateDisc(int projectKind, TState& s) {
  s.Di = std::make_unique<TDiscInformation>(FDevice);
  if (!s.Di->ReadPage()) {
    AddToLogFromFmt(nullptr, LK_ERROR, QStringLiteral("Can't read Disc Information page - %s"),
                    {QString::fromStdString(FDevice->GetSenseDetails())});
    s.ReadyStatusID = RSI_NO_WRITABLE_DISC;
    s.Result = false;
    return;
  }
  s.Erasable = s.Di->Erasable();

  TWriteEngine engine(FDevice);
  const uint16_t profile = engine.Profile();
  s.MediaProfile = profile;
  int32_t ready = RSI_OTHER_READY, notReady = RSI_OTHER_NOT_READY;
  switch (GetProfileMediaType(profile)) {
    case MT_CD: ready = RSI_CD_READY, notReady = RSI_CD_NOT_READY; break;
    case MT_DVD: ready = RSI_DVD_READY, notReady = RSI_DVD_NOT_READY; break;
    default: break;
  }
  s.Dsi = std::make_unique<TDeviceSupportIdentifier>(FDevice);
  s.Mp2A = std::make_unique<TModePage2A>(FDevice);
  s.HDBurnSupported = s.Mp2A->ReadPage() && s.Mp2A->HdBurn();
  s.BlankSize = engine.BlankFreeSpace() * 2048;
  s.FreeSize = engine.RealFreeSpace() * 2048;
  int bdStructure = -1;
  if (profile >= PROFILE_BDR_SEQUENTIAL && profile <= PROFILE_BDRE) {
    TBdStructure00h bd(FDevice);
    if (bd.ReadPage()) bdStructure = bd.DIU_BD_Structure();
  }
  // A DVD+R lists no blank size: its data zone tells an 8 cm disc from a 12 cm one.
  int64_t kindSize = s.BlankSize;
  if (kindSize == 0 && (profile == PROFILE_DVDPLUSR || profile == PROFILE_DVDPLUSR_DL)) {
    TDvdStructure00h physical(FDevice);
    if (physical.ReadPage() && physical.EndSectorOfMainData() >= physical.StartingSectorOfMainData())
      kindSize = (int64_t(physical.EndSectorOfMainData()) - physical.StartingSectorOfMainData() + 1) * 2048;
  }
  s.Kind = DiscKindOfProfile(profile, kindSize, bdStructure);
  const TDiscInfos& kind = DiscInfos(s.Kind);
  const bool rewritable = engine.Rewritable();

  if (!FDevice->Ready(0)) {
    AddToLogFromFmt(nullptr, LK_ERROR, QStringLiteral("Drive not ready after getting the media profile - %s"),
                    {QString::fromStdString(FDevice->GetSenseDetails())});
  } else if (kind.EMediaType == MT_NONE) {
    s.ReadyStatusAsString = NotReady("disc not writable");
  } else if (!DiscTakesProject(s.Kind, profile, projectKind)) {
    s.ReadyStatusAsString = NotReady("disc is incompatible with project");
  } else {
    s.Mi = std::make_unique<TMediaIdentifier>(FDevice);
    s.Mi->SetProfile(profile);
    std::vector<TSpeedFactorText> speeds;
    s.Mi->WriteSpeedStringListWithSpeed(speeds);
    QStringList lines;
    for (const TSpeedFactorText& speed : speeds) lines << QString::fromStdString(speed.Text);
    s.Speeds = lines.join(u'\n');
    s.MediaID = s.Mi->MediaIdValid() ? QString::fromStdString(s.Mi->MediaID()) : QString();
    JudgeDiscStatus(projectKind, engine.DiscStatus, engine.SessionCount, rewritable, s);
  }
  s.ReadyStatusID = s.Suitable ? ready : notReady;
}

// Whether the disc, in the status its disc information gives, takes the project, and
// what the status line says about it.
void TMediaInsertedDetails::JudgeDiscStatus(int projectKind, TDiscStatus status, int sessions, bool rewritable,
                                            TState& s) {
  const uint16_t profile = s.MediaProfile;
  const QString notWritable = NotReady("disc is not writable or finalized");
  switch (status) {
    case TDiscStatus::Empty:
      s.ReadyStatusAsString = rewritable ? L("Ready (but need erasing)") : L("Ready to burn");
      s.Suitable = true;
      break;
    case TDiscStatus::Incomplete:
      if (s.FreeSize > 0) {
        if (s.MultisessionStatus == Ms_SkipPreviousSession) {
          s.ReadyStatusAsString = L("Multisession disc status ignored, disc unusable in current project mode");
          s.FreeSize = rewritable ? s.BlankSize : 0;
        } else {
          // The last session counts once it holds data: an open one, not the empty next one.
          s.SessionCount = int16_t(int(sessions) - (s.Di->StateOfLastSession() == 1 ? 0 : 1));
          s.ReadyStatusAsString = SafeFormat(L("Incomplete disc : %d sessions"), {int64_t(s.SessionCount)});
          s.Suitable = true;
          if (s.MultisessionStatus == Ms_None && (projectKind == 0 || projectKind == 7)) {
            if (!ReadPreviousSession())
              s.MultisessionStatus = Ms_SkipPreviousSession;
            else
              s.MultisessionStatus = rewritable ? Ms_AskForImport : Ms_ImportPreviousSessions;
          }
        }
      } else if (rewritable) {
        s.ReadyStatusAsString = L("Ready (but need erasing)");
        s.Suitable = true;
        s.FreeSize = s.BlankSize;
      } else {
        s.ReadyStatusAsString = notWritable;
        s.FreeSize = 0;
      }
      break;
    case TDiscStatus::Complete:
      s.FreeSize = rewritable ? s.BlankSize : 0;
      s.MultisessionStatus = Ms_SkipPreviousSession;
      if (rewritable) {
        s.ReadyStatusAsString = L("Ready (but need erasing)");
        s.Suitable = true;
      } else {
        s.ReadyStatusAsString = notWritable;
      }
      break;
    case TDiscStatus::Other:
      // DVD-RAM answers "others": a random-access disc that is written in place.
      if (profile == PROFILE_DVDRAM) {
        s.ReadyStatusAsString = L("Ready to burn");
        s.Suitable = true;
      } else {
        s.ReadyStatusAsString = L("Multisession not supported.");
      }
      break;
    default: s.ReadyStatusAsString = notWritable; break;
  }
}

bool TMediaInsertedDetails::ReadPreviousSession() {
  std::shared_ptr<IStream> stream = CreateMediaStream();
  if (!stream) return false;
  const int64_t start = FindSessionToImport(FDevice).Start;
  if (start < 0) return false;
  try {
    return FPreviousSessions.IntfReadFileSystem(std::move(stream), uint32_t(start));
  } catch (const EQelError& e) {
    // A disc that cannot be read back is written as a new disc would be.
    AddToLogFromFmt(nullptr, LK_WARNING, QStringLiteral("The previous session cannot be read - %s"),
                    {QString::fromUtf8(e.what())});
    return false;
  }
}

std::shared_ptr<IStream> TMediaInsertedDetails::CreateMediaStream() {
  IDevice* device = TDeviceWrapper::Create(FDevice);
  std::shared_ptr<IStream> stream;
  const HRESULT result = device->CreateStream(&stream);
  device->Release();
  return result == S_OK ? stream : nullptr;
}

bool TMediaInsertedDetails::StatusChanged() {
  if (FDevice == nullptr) return false;
  std::unique_lock commands(FCommandLock, std::try_to_lock);
  if (!commands.owns_lock()) return false;
  TDevBusyStatus busy = DEV_NOT_BUSY;
  const TReadyStatus now = FDevice->ReadyStatus(busy);
  return now != ReadyStatus();
}
