// The write start: the image opened as a stream, the drive and medium noted for the
// statistics, the drive prepared for the session with its layer break and speed, and
// the ring buffer started over the range the write engine laid out.

#include <QFileInfo>
#include <unistd.h>

#include "apps/engine/core/EngineRun.h"
#include "apps/engine/core/EngineWriter.h"
#include "apps/engine/core/Etr.h"
#include "apps/manager/project/FenwixProject.h"
#include "foundation/locale/LocaliseText.h"
#include "drive/mmc/MediaIdentifier.h"
#include "drive/mmc/ProfileTables.h"
#include "drive/scsi/AbstractDevice.h"
#include "drive/write/WriteEngine.h"
#include "foundation/log/Log.h"
#include "foundation/settings/FenwixSettings.h"
#include "foundation/streams/FileCluster.h"
#include "foundation/streams/FileClusterStream.h"
#include "foundation/streams/QelFileStream.h"
#include "foundation/system/SizeText.h"
#include "image/dvdvideo/LayerBreakInIsofile.h"
#include "image/tree/ImageStream.h"
#include "image/tree/ImageTree.h"

namespace {

// The speed the drive takes for a wanted one: the fastest it offers up to it, else its
// slowest; the fastest for none (Max). What the disc does not list is no speed to show.
float OfferedSpeed(const std::vector<float>& speeds, float wanted) {
  if (speeds.empty()) return wanted;
  if (wanted <= 0) return *std::max_element(speeds.begin(), speeds.end());
  float best = 0;
  for (float s : speeds)
    if (s <= wanted) best = std::max(best, s);
  return best > 0 ? best : *std::min_element(speeds.begin(), speeds.end());
}

}  // namespace

QString NormaliseSpeedText(QString text) {
  text.replace(u',', u'.');
  text.remove(QStringLiteral(".0"));
  return text;
}

bool TEngineRun::InitWriteEngine(TAbstractDevice* Drive) {
  FWriter.reset();
  FDevice = Drive;
  if (!Drive) return true;  // the image-file target
  FWriter = std::make_unique<TEngineWriter>(*Drive);
  BindWriteEngineEvents();
  return true;
}

void TEngineRun::BindWriteEngineEvents() {
  TWriteEngine* engine = WriteEngine();
  if (!engine) return;
  engine->OnFinalizeStart = [this](void*) {
    AddToLog(LK_INFO, QStringLiteral("Finalizing..."));
    FDisplay.SetApplicationTitle(QStringLiteral("100% - Qel Kestory"));
    SetState(TRunState::Finalising);
    FDisplay.SetStepCaption(LocaliseText(QStringLiteral("Finalizing...")));
    FDisplay.SetProgress(0, 65535, 0);
  };
  engine->OnFinalizeProgress = [this](void*, TDateTime, TDateTime left, uint16_t p) { ShowLongOpProgress(left, p); };
  engine->OnFinalizeDone = [this](void*, bool ok) { FinalizeDone(ok); };
  BindFormatEvents();
}

bool TEngineRun::StartWrite() {
  BindWriteEngineEvents();
  if (!WriteEngine()) {
    AddToLog(LK_ERROR, QStringLiteral("No writer selected"));
    FWindow.CloseWindow();
    return false;
  }
  TWriteEngine& engine = *WriteEngine();
  TAbstractDevice& drive = *engine.Device();
  // Claimed before the first command, also for another copy: the drive may have been
  // taken by another run since the last write.
  if (!drive.Claim_exclusive_use(true)) {
    ReportBusyWriter(&drive);
    FWindow.CloseWindow();
    return false;
  }
  const std::vector<float> speeds = IdentifyMedium();
  if (!SessionFits() || !CloseOpenSessionBeforeWrite()) {
    ShowErrorState(false);
    FWindow.CloseWindow();
    return false;
  }
  if (!OpenImageStream()) {
    FWindow.CloseWindow();
    return false;
  }
  DescribeSession();
  // Chosen before the drive is set up, so that the speed shown is the one it is given.
  ChooseWriteSpeed(speeds);
  // Locked from the drive's set-up until the write has ended, whichever way it ends.
  drive.LockTray();
  if (!PrepareDrive()) {
    // The attempt is recorded as a failure with the drive's answer.
    SetSuccess(0);
    FMediaStats.SetErrorCode(drive.SenseKey(), drive.Asc(), drive.AscQ());
    drive.UnlockTray();
    drive.Unclaim_exclusive_use();
    RecordMediaStats();
    FWindow.CloseWindow();
    return false;
  }
  AddToLog(LK_INFO, engine.BurnProofOk ? QStringLiteral("Buffer under-run proof enabled")
                                       : QStringLiteral("Buffer under-run proof not detected"));
  // A bus the system does not name (a virtual drive's) gets no line.
  if (const std::string bus = drive.BusTypeName(); !bus.empty())
    AddToLogFmt(LK_INFO, QStringLiteral("Drive bus: %s"), {QString::fromStdString(bus)});
  return StartRingBuffer();
}

std::vector<float> TEngineRun::IdentifyMedium() {
  TWriteEngine& engine = *WriteEngine();
  TAbstractDevice& drive = *engine.Device();
  TMedia_Stat_Record& msr = FMediaStats.Msr;
  msr.UnitString = drive.UnitStringForNewDb();
  msr.BusType = drive.BusTypeName();
  msr.MediaProfile = engine.Profile();
  TMediaIdentifier ident(&drive);
  ident.SetProfile(msr.MediaProfile);
  std::copy_n(ident.DataHash.begin(), 16, msr.MediaHash.begin());
  if (ident.MediaIdValid()) {
    AddToLogFmt(LK_INFO, QStringLiteral("Media ID: %s"), {QString::fromStdString(ident.LongMediaID())});
    msr.MediaString = ident.MediaID();
  } else {
    msr.MediaString = "NULL";
  }
  ident.RefreshWriteSpeeds();
  std::vector<float> speeds(64);
  speeds.resize(size_t(std::clamp(ident.WriteSpeedFloatList(speeds.data(), int(speeds.size())), 0, 64)));
  if (ident.WriteSpeedValid()) {
    AddToLogFmt(LK_INFO, QStringLiteral("Available write speed: %s"), {QString::fromStdString(ident.WriteSpeedList())});
    engine.ReferenceSpeed = ident.RefSpeed();
  }
  engine.UserFloatSpeed = FUserFloatSpeed != 0 ? FUserFloatSpeed : FOverrideSpeed;
  if (!drive.Ready(0)) {
    AddToLogFmt(LK_ERROR, QStringLiteral("Drive not ready after getting the Media ID - %s"),
                {QString::fromStdString(drive.GetSenseDetails())});
    drive.Ready(30);
  }
  const int64_t free = engine.FreeSpace(false);
  AddToLogFmt(LK_INFO, QStringLiteral("Available size on disc : %s"), {FormatByteSize(free * 2048)});
  AddToLogFmt(LK_INFO, QStringLiteral("Required size : %s"), {FormatByteSize(FRequiredSize)});
  return speeds;
}

bool TEngineRun::OpenImageStream() {
  SetSuccess(254);
  AddToLogFmt(LK_INFO, QStringLiteral("Open Image file \"%s\""), {FTemporaryImageFile});
  FDisplay.SetStepCaption(LocaliseText(QStringLiteral("Writing media...")));
  try {
    if (FProject->ProjectMode() == PROJECT_KIND_BURNISO || FProject->ProjectMode() == PROJECT_KIND_AUDIOCD) {
      auto file = TQelFileStream::Create_to_read(FTemporaryImageFile);
      if (!file->Opened()) throw std::runtime_error("cannot open " + FTemporaryImageFile.toStdString());
      ReadStream = std::move(file);
    } else {
      // The cache stays until the window closes, so that another copy can be written.
      ReadStream =
          std::make_unique<TImageStream>(*UdfImage, TFileCluster::CreateSpannedReaderStream(FTemporaryImageFile));
    }
  } catch (const std::exception& e) {
    AddToLogFmt(LK_ERROR, QStringLiteral("Open error - %s"), {QString::fromUtf8(e.what())});
    return false;
  }
  if (ReadStream->GetSize() > FRequiredSize) {
    ReadStream.reset();
    AddToLog(LK_IMPORTANT, QStringLiteral("Image file modified."));
    return false;
  }
  return true;
}

void TEngineRun::DescribeSession() {
  TWriteEngine& engine = *WriteEngine();
  const int sectorSize = ProjectWriteSectorSize(FProject.get());
  engine.BlockCount = int32_t((FRequiredSize + sectorSize - 1) / sectorSize);
  engine.Multisession = ProjectKeepsDiscOpen(FProject.get());
  engine.TimeStamp = Now();
  engine.CdXa = false;
  const int session = std::max<int>(engine.SessionCount, 1);
  if (FProject->ProjectMode() == PROJECT_KIND_AUDIOCD)
    AddToLog(LK_INFO, QStringLiteral("Writing audio CD and closing disc."));
  else
    AddToLogFmt(LK_INFO,
                engine.Multisession ? QStringLiteral("Writing session #%d and keeping disc writable.")
                                    : QStringLiteral("Writing session #%d and closing disc."),
                {session});
  engine.DVDRWriteAffinity = WRITE_AFFINITY_AUTOMATIC;
}

void TEngineRun::ChooseWriteSpeed(const std::vector<float>& speeds) {
  TWriteEngine& engine = *WriteEngine();
  TAbstractDevice& drive = *engine.Device();
  FEffectiveWriteSpeed = OfferedSpeed(speeds, engine.UserFloatSpeed);
  engine.UserFloatSpeed = FEffectiveWriteSpeed;
  FEffectiveWriteSpeedStr = FEffectiveWriteSpeed > 0
                                ? NormaliseSpeedText(QString::number(FEffectiveWriteSpeed, 'f', 1)) + u'x'
                                : QStringLiteral("Max");
  const QString vendor = QString::fromStdString(drive.VendorID()).trimmed();
  const QString product = QString::fromStdString(drive.ProductID()).trimmed();
  if (FSettings->Gen_AdvancedUser())
    FDisplay.SetMainCaption(QStringLiteral("Fenwix (PID %1) using Writer %2:\\ (%3 %4 Rev.%5) at %6")
                                .arg(::getpid())
                                .arg(QChar::fromLatin1(drive.DosDevice()), vendor, product,
                                     QString::fromStdString(drive.ProductRev()).trimmed(), FEffectiveWriteSpeedStr));
  else
    FDisplay.SetMainCaption(QStringLiteral("Fenwix using Writer %1:\\ (%2 %3) at %4")
                                .arg(QChar::fromLatin1(drive.DosDevice()), vendor, product, FEffectiveWriteSpeedStr));
  FDisplay.SetStepCaption(
      LocaliseText(QStringLiteral("Writing %1...")).arg(QString::fromStdString(engine.MediaName())));
  AddToLogFmt(LK_INFO, QStringLiteral("Writing speed selected %s"), {FEffectiveWriteSpeedStr});
}

bool TEngineRun::StartRingBuffer() {
  TWriteEngine& engine = *WriteEngine();
  TAbstractDevice& drive = *engine.Device();
  TMedia_Stat_Record& msr = FMediaStats.Msr;
  // The estimate never says more than the write could take at its slowest.
  TimeEstim->SetMaximumTimeEstimation((int64_t(engine.BlockCount) / 300 + 100) * 1000);
  if (IsCdProfile(engine.LastProfile))
    TimeEstim->SetCDRatePerSecond();
  else if (IsBdProfile(engine.LastProfile))
    TimeEstim->SetBDRatePerSecond();
  else
    TimeEstim->SetDVDRatePerSecond();
  AvgR = 0;
  RPollCount = 0;
  FFailedSector = -1;
  FFailedBesideTheMedium = false;
  FFailedOutOfRoom = false;
  FMediaStats.ResetErrorCode();
  msr.DiscEnd = TDiscEnd::NotRead;
  FDiscEndNote.clear();
  FBuffer->SetMaxSectorSize(engine.WriteSectorSize);
  FBuffer->SetSectorIndexMin(engine.FirstSectorIndex);
  FBuffer->SetSectorIndexMax(engine.LastSectorIndex);
  FBuffer->OnQuerySector = [this](TBuffer&, uint8_t* data, int32_t& count, int32_t sector, bool& final) {
    QuerySector(data, count, sector, final);
  };
  FBuffer->OnWriteSector = [this](TBuffer&, uint8_t* data, int32_t& count, int32_t sector, bool& final) {
    WriteSectors(data, count, sector, final);
  };
  FBuffer->OnStartInWriterThread = [this](TBuffer&, int32_t, int32_t) { WriterThreadStarted(); };
  FBuffer->OnStopInWriterThread = [this](TBuffer&, bool aborted) { WriterThreadStopped(aborted); };
  FStarttime = Now();
  msr.BurnDate = FStarttime;
  msr.WriteSpeed = uint16_t(std::clamp<int32_t>(engine.CurWs, 0, 65535));
  msr.BurnDvd = !IsCdProfile(engine.LastProfile);
  FWriteStarted = true;
  if (!FBuffer->Start(true)) {
    AddToLog(LK_ERROR, QStringLiteral("Write Buffer can't start"));
    drive.Unclaim_exclusive_use();
    drive.UnlockTray();
    FWindow.CloseWindow();
    return false;
  }
  FStep = WRS_WRITE;
  AddToLog(LK_INFO, QStringLiteral("Start Write Buffer"));
  return true;
}

bool TEngineRun::PrepareDrive() {
  TWriteEngine& engine = *WriteEngine();
  if (FProject->ProjectMode() == PROJECT_KIND_AUDIOCD) {
    engine.No_Audio_Gap = FSettings->Aud_NoGap();
    if (engine.InitAudioWrite(FAudioList)) return true;
    AddToLog(LK_ERROR, QStringLiteral("Init Audio Write failed. Check if used media is not a \"Data Only\" CD"));
    FWriteFailed = true;
    return false;
  }
  const int sectorSize = ProjectWriteSectorSize(FProject.get());
  const int32_t s = int32_t(FRequiredSize / sectorSize);
  if (FOverrideLayerBreak != 0) {
    const int32_t value = FOverrideLayerBreak;
    if (s / 2 < value && value < s - 16) {
      AddToLogFmt(LK_INFO, QStringLiteral("Setting layer break to %d (ini or Cmd line provided value)."), {value});
      engine.RecommendedLayerBreak = value;
    } else {
      // The bounds printed are the nearest values that are accepted.
      AddToLogFmt(LK_ERROR, QStringLiteral("Can't set layer break to %d (outside the possible range of [%d..%d]."),
                  {value, (s / 2 + 16) / 16 * 16, (s - 17) / 16 * 16});
      engine.RecommendedLayerBreak = 0;
    }
  } else if (FProject->ProjectMode() == PROJECT_KIND_BURNISO && engine.LastProfile == PROFILE_DVDPLUSR_DL) {
    const TLayerBreakInIsofile lb(FTemporaryImageFile, int32_t(engine.FreeSpace(true)));
    if (lb.LayerBreakFound()) {
      AddToLogFmt(LK_INFO, QStringLiteral("ISO image has a matching layer break found at %d"),
                  {int64_t(lb.LayerBreakLba())});
      engine.RecommendedLayerBreak = int32_t(lb.LayerBreakLba());
    }
  } else if (FProject->KindInfo().BuiltFromTree) {
    engine.RecommendedLayerBreak = UdfImage->ProposedLayerBreakSector();
  }
  if (!engine.InitDataWrite()) {
    AddToLog(LK_CRITICAL, QStringLiteral("Init Data Write failed."));
    return false;
  }
  return true;
}
