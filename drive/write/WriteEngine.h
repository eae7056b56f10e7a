#pragma once
// TWriteEngine: prepares one drive and its inserted disc for a write. The caller reads
// the profile and free space through it, fills in what it will write, calls one of the
// three preparations, writes FirstSectorIndex to LastSectorIndex - 1 itself in sectors
// of WriteSectorSize bytes, and ends with Finalize (its end comes as OnFinalizeDone).
// It also formats and erases rewritable discs and applies write speeds. Every step is
// reported through OnLog; failures are a false result.

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "drive/mmc/DiscStatus.h"
#include "drive/mmc/ProfileTables.h"
#include "drive/write/LongOp.h"
#include "foundation/log/LogEvents.h"

class TSynchronizeCache;
class TDiscInformation;
class TTrackInformation;
class TFormatMedia;
class TBlankMedia;
class TBlankPlusRW;
class TMediaFinalizer;
class TModePage5;

enum eDVDRWritingAffinity {
  WRITE_AFFINITY_AUTOMATIC,
  WRITE_AFFINITY_FORCE_DAO,
  WRITE_AFFINITY_FORCE_PACKET,
  WRITE_AFFINITY_PREFER_DAO,
  WRITE_AFFINITY_PREFER_PACKET,
};

enum TWriteMethod {
  WRM_UNKNOWN,
  WRM_DVDRDAO,
  WRM_DVDRPACKET,
  WRM_DVDRW,
  WRM_DVDRWSEQ,
  WRM_DVDPLUSR,
  WRM_DVDPLUSRW,
  WRM_DLDVDPLUSRW,
  WRM_DLDVDPLUSR,
  WRM_DVDRAM,
  WRM_TAO,
  WRM_SAOCOOKED,
  WRM_SAORAW,
  WRM_SAORAWAUDIO,
  WRM_DAOPQ,
  WRM_DAOPW,
  WRM_DLDVDR,
  WRM_BDR,
  WRM_BDRE,
  WRM_HDDVD,
  WRM_HDDVDRAM,
  WRM_HDDVDRW,
  WRM_DLHDDVD,
};

class TWriteEngine : public QObject {
 public:
  explicit TWriteEngine(TAbstractDevice* aDev);
  ~TWriteEngine() override;

  TAbstractDevice* Device() const { return FDevice; }
  // Also hands the drive to the owned operations (the finaliser only while idle).
  void SetDevice(TAbstractDevice* d);

  // --- what the caller sets ------------------------------------------------------
  int32_t BlockCount = 0;
  TDateTime TimeStamp = 0;
  bool Multisession = false;
  bool CdXa = false;
  bool HdBurn = false;
  bool No_Audio_Gap = false;
  eDVDRWritingAffinity DVDRWriteAffinity = WRITE_AFFINITY_AUTOMATIC;
  bool ExcludeTao = false, ExcludeSaoCooked = false, ExcludeSaoRaw = false, ExcludeDaoPq = false, ExcludeDaoPw = false;
  int32_t RecommendedLayerBreak = 0;
  float UserFloatSpeed = 0;
  float ReferenceSpeed = 0;

  // --- results ---------------------------------------------------------------------
  TWriteMethod WriteMethod = WRM_UNKNOWN;
  int32_t WriteSectorSize = 2048;
  int32_t FirstSectorIndex = 0;
  int32_t LastSectorIndex = 0;
  bool RawData = false;
  bool BurnProofOk = false;
  uint8_t SessionCount = 0, LastTrackNumber = 0;
  TDiscStatus DiscStatus = TDiscStatus::Empty;
  bool MediaIsPacketFormatted = false, MediaTrackPartiallyWritten = false;
  uint16_t LastProfile = 0;
  e_media_type LastMediaType = MT_NONE;
  int32_t CurWs = 0;
  uint8_t LastCmd = 0;
  QString WritingModeName() const;

  // --- events ----------------------------------------------------------------------
  TLogAddFormatedEvent OnLog;
  TNotifyEvent OnFormatStart;
  TLongOpProgressEvent OnFormatProgress;
  TSuccessNotifyEvent OnFormatDone;
  TNotifyEvent OnFinalizeStart;
  TLongOpProgressEvent OnFinalizeProgress;
  TSuccessNotifyEvent OnFinalizeDone;

  // --- media state -----------------------------------------------------------------
  // Reads the current profile (with fallbacks); refreshes LastProfile, LastMediaType
  // and, when the caller has not set one, ReferenceSpeed.
  uint16_t Profile();
  bool Rewritable();
  uint8_t MediumType();
  std::string MediaName();
  bool IsBlank();
  // A DVD+RW or BD-RE that was never formatted: it takes no write until it is.
  bool Unformatted();
  int64_t FreeSpace(bool WhenBlank);
  int64_t RealFreeSpace();
  int64_t BlankFreeSpace();

  // --- preparation and finalisation ---------------------------------------------
  // A CD-R, BD-R, DVD+R or DVD-R whose last session was left open with data in it (by
  // another writer, or a write that failed or was stopped): closes its open tracks and
  // the session, so that the next session starts behind it where every reader finds it
  // (readers take the last session from the TOC, which lists closed sessions only). True
  // when nothing was open or the close succeeded; false, with the drive's sense in the
  // log and nothing written, when the drive refused it. Called by InitDataWrite, and by
  // a caller that lays out the session before it.
  bool CloseOpenSession();
  // Where the next session will start and the room it will have once CloseOpenSession
  // has closed what is open, without changing the disc: a lead-out or border costs
  // sectors, and a project must be known to fit before the close. RealFreeSpace gives
  // these figures (and FirstSectorIndex the start) while such a session is open.
  struct TSessionAfterClose {
    bool Closes = false;
    int64_t Start = 0;
    int64_t FreeBlocks = 0;
  };
  TSessionAfterClose SessionAfterClose();
  bool InitDataWrite();
  bool InitAudioWrite(const std::vector<int32_t>& TrackList);
  bool InitDataWriteWithCue(const std::vector<int32_t>& TrackList);
  bool Finalize();
  TMediaFinalizer& Finalise() { return *FFinalise; }

  // --- formatting and erasing ----------------------------------------------------
  bool Format();
  bool Format(bool QuickOp);
  TFormatMedia& FormatOp() { return *FFormat; }
  TBlankMedia& BlankOp() { return *FBlank; }
  TBlankPlusRW& BlankPlusRWOp() { return *FBlankPlusRW; }

  // --- speeds ------------------------------------------------------------------------
  bool MMCSetWriteSpeed(uint16_t Ws, uint16_t Rs);
  bool ApplyCdSpeedSetting();
  bool ApplyDVDSpeedSetting(int32_t EndLba);

  void DoLog(TLog_Kind Severity, const QString& Text);
  void DoLog(TLog_Kind Severity, const QString& Pattern, const TFormatArgs& Args);

 private:
  // Shared steps of the preparations.
  bool NotReady(int waitSec);
  QString Sense() const;
  // Reads the disc information: SessionCount, the last-session state and LastTrackNumber
  // (the first track of the last session); false and the message when the last session
  // is reserved or damaged, or the disc is finalised.
  bool ClosedCheck(const QString& message, TLog_Kind kind = LK_ERROR);
  int64_t StartTrack(uint32_t number);
  int64_t OpenTrackStart(const TTrackInformation& track) const;
  // The free space by family of profile, from the disc's information.
  int64_t RecordedFreeSpace();
  int64_t RestrictedOverwriteFreeSpace(TDiscInformation& disc);
  // CD-R/RW, DVD-R/RW sequential, DVD-R DL, BD-R and HD DVD: the last track of the last session.
  int64_t SequentialFreeSpace(TDiscInformation& disc);
  int64_t DvdRamFreeSpace(TDiscInformation& disc);
  int64_t DvdPlusFreeSpace(TDiscInformation& disc, uint16_t profile);
  int64_t DvdPlusDlFreeSpace(TDiscInformation& disc);
  int64_t BdReFreeSpace(TDiscInformation& disc);
  int64_t HdBurnFreeSpace(TDiscInformation& disc);
  void WarmUpRead();
  uint8_t NextSessionField() const;
  bool PageWrite(TModePage5& page);
  void FlushCache(const QString& message);
  bool Reserve();
  void SendTimeStamp(bool engineTime);
  bool Finish(TWriteMethod method, const QString& successText);
  bool HdBurnAnswered();
  bool DvdRStart(const QString& prefix);
  bool DvdRReadPage(TModePage5& page, const QString& prefix);
  void TakeDiscState(TDiscStatus discStatus, uint8_t lastSessionState, uint8_t sessions);
  void DriveCheck(bool finalWait);

  // The preparations.
  bool InitDvdPlusR();
  bool InitDvdPlusRW();
  bool InitDvdR();
  bool InitDvdRDao(bool dualLayer);
  bool InitDvdRPacket(bool hdDvd);
  bool InitDvdRam();
  bool InitDvdRwRestricted();
  bool InitDvdRwSequential();
  bool InitDvdPlusRDl();
  bool LayerBreakFixed(const QString& prefix);
  bool InitBd(bool rewritable);
  bool InitCdData();
  bool InitHdBurnCd();
  bool InitAudio(const std::vector<int32_t>& trackList);
  bool InitDataCue(const std::vector<int32_t>& trackList);
  bool CueWriteParameters(const std::function<void(TModePage5&)>& configure);
  bool SendCueSheet(const std::vector<uint8_t>& sheet);
  bool HdBurnPreparation();

  // Format helpers.
  void AttachFormatEvents(TLongOp& op);
  bool NothingToDo(TLongOp& op);
  bool QuickFormat(uint16_t profile, bool hdBurn, uint32_t timeOutMs);
  bool Blank(bool QuickOp);

  TAbstractDevice* FDevice;
  uint8_t FLastSessionState = 0;
  float FTableRefSpeed = 0;  // the ReferenceSpeed that Profile filled in, if any
  std::unique_ptr<TSynchronizeCache> FSync;
  std::unique_ptr<TFormatMedia> FFormat;
  std::unique_ptr<TBlankMedia> FBlank;
  std::unique_ptr<TBlankPlusRW> FBlankPlusRW;
  std::unique_ptr<TMediaFinalizer> FFinalise;
};

// The audio cue sheet of a track list (N + 1 positions for N tracks) and the data one;
// hostPregap: the first pregap is sent by the host.
std::vector<uint8_t> BuildAudioCueSheet(const std::vector<int32_t>& trackList, int32_t blockCount, bool hostPregap,
                                        bool noAudioGap);
std::vector<uint8_t> BuildDataCueSheet(const std::vector<int32_t>& trackList, int32_t blockCount, bool hostPregap,
                                       bool raw, bool cdXa);
