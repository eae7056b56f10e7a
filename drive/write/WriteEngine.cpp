/*
 * Examines the inserted medium, prepares it for a data, audio or cue-sheet write, and closes it
 * afterwards. Profile() asks the drive what is loaded and keeps the answer in LastProfile, which
 * InitDataWrite and Finalize use to choose what to do. The shared steps near the end check the
 * session state, write the mode page, reserve space and record the write method. Finalize depends
 * on that recorded method, so it belongs after a preparation. The long operations are owned here
 * and must follow the engine's device.
 */
#include "drive/write/WriteEngine.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "drive/mmc/DiscInformation.h"
#include "drive/mmc/ModePage2A.h"
#include "drive/mmc/ModePage5.h"
#include "drive/mmc/ProfileList.h"
#include "drive/mmc/TrackInformation.h"
#include "drive/scsi/AbstractDevice.h"
#include "drive/write/BlankMedia.h"
#include "drive/write/BlankPlusRW.h"
#include "drive/write/FormatMedia.h"
#include "drive/write/MediaFinalizer.h"
#include "drive/write/SynchronizeCache.h"
#include "foundation/system/ByteHelpers.h"
#include "image/iso/IsoVD.h"

namespace {

// Indexed by the numeric value of WriteMethod, so the order must match that enumeration; a new
// method needs its name at the same position.
constexpr std::array<const char*, 23> kWritingModeNames = {"UNKNOWN",
                                                           "DVD-R DAO",
                                                           "DVD-R PACKET",
                                                           "DVD-RW",
                                                           "DVD-RW SEQ",
                                                           "DVD+R",
                                                           "DVD+RW",
                                                           "DL DVD+RW",
                                                           "DL DVD+R",
                                                           "DVD-RAM",
                                                           "CD TAO",
                                                           "CD SAO COOKED",
                                                           "CD SAO RAW",
                                                           "CD SAO AUDIO",
                                                           "CDDAO PQ",
                                                           "CDDAO PW",
                                                           "DL DVD-R",
                                                           "Blu-Ray R TAO",
                                                           "Blu-Ray RE TAO",
                                                           "HD-DVD TAO",
                                                           "HD-DVD-RAM Packet",
                                                           "HD-DVD-RW Packet",
                                                           "Dual Layer HD-DVD-R"};

// The 1x speed of a media family. BD's 1x is 4495.5 kB/s (36 Mbit/s); the family
// table's BD value is 1.5 times that and would turn a chosen 4x into 6x.
float NominalSpeed(e_media_type type) {
  if (type == MT_BD) return 4495.5f;
  return GetMediaTypeRefSpeed(type);
}

// READ(10) of 16 sectors into a 32 KB buffer.
bool Read16Sectors(TAbstractDevice& dev, uint32_t lba, std::vector<uint8_t>& buffer) {
  // 16 sectors of 2048 bytes make the 32768. Refilling with zeros keeps data of an earlier read
  // from being taken for this one's when the vector is reused.
  buffer.assign(32768, 0);
  uint8_t cdb[16] = {0x28};
  cdb[2] = uint8_t(lba >> 24);
  cdb[3] = uint8_t(lba >> 16);
  cdb[4] = uint8_t(lba >> 8);
  cdb[5] = uint8_t(lba);
  cdb[8] = 16;
  return dev.FastSendCommand(cdb, 140000, false, buffer.data(), uint32_t(buffer.size()), nullptr);
}

// A UDF volume recognition sequence among the sectors read from LBA 16 (ECMA-167 2/9).
bool HoldsUdfRecognition(const std::vector<uint8_t>& sectors) {
  // Looks at each of the 16 sectors, since the descriptors may follow ISO 9660 ones. The bound
  // stops before a partial sector, so a short or empty buffer gives false.
  for (size_t at = 0; at + 2048 <= sectors.size(); at += 2048) {
    // The first byte of a volume structure descriptor is its type; the five-character identifier
    // begins at the second.
    const char* id = reinterpret_cast<const char*>(sectors.data() + at + 1);
    if (std::memcmp(id, "BEA01", 5) == 0 || std::memcmp(id, "NSR02", 5) == 0 || std::memcmp(id, "NSR03", 5) == 0)
      return true;
  }
  return false;
}

}  // namespace

TWriteEngine::TWriteEngine(TAbstractDevice* aDev)
    : FDevice(aDev),
      FSync(std::make_unique<TSynchronizeCache>(aDev)),
      FFormat(std::make_unique<TFormatMedia>(aDev)),
      FBlank(std::make_unique<TBlankMedia>(aDev)),
      FBlankPlusRW(std::make_unique<TBlankPlusRW>(aDev)),
      FFinalise(std::make_unique<TMediaFinalizer>(aDev)) {}

TWriteEngine::~TWriteEngine() = default;

// Change the device only while no finalisation runs: the finaliser ignores a new one then and
// would stay on the old drive while the other operations move on.
void TWriteEngine::SetDevice(TAbstractDevice* d) {
  FDevice = d;
  FSync->SetDevice(d);
  FFormat->SetDevice(d);
  FBlank->SetDevice(d);
  FBlankPlusRW->SetDevice(d);
  FFinalise->SetDevice(d);
}

QString TWriteEngine::WritingModeName() const {
  const size_t i = size_t(WriteMethod);
  // A value beyond the table reads as entry 0 instead of running past the end.
  return QString::fromLatin1(i < kWritingModeNames.size() ? kWritingModeNames[i] : kWritingModeNames[0]);
}

void TWriteEngine::DoLog(TLog_Kind Severity, const QString& Text) {
  if (OnLog) OnLog(this, Severity, Text, {});
}

void TWriteEngine::DoLog(TLog_Kind Severity, const QString& Pattern, const TFormatArgs& Args) {
  if (OnLog) OnLog(this, Severity, Pattern, Args);
}

QString TWriteEngine::Sense() const { return FDevice ? QString::fromStdString(FDevice->GetSenseDetails()) : QString(); }

// Queries the drive on every call and refreshes LastProfile, LastMediaType and possibly
// ReferenceSpeed. Without a device it returns 0 and leaves all three as they were.
uint16_t TWriteEngine::Profile() {
  if (!FDevice) return 0;
  uint16_t profile = 0;
  TProfileList config(FDevice);
  config.SetRetryMax(3);
  if (config.ReadPage()) {
    profile = config.CurrentProfile();
  } else {
    // Without GET CONFIGURATION only a CD drive is left: take the disc as a CD.
    TDiscInformation disc(FDevice);
    disc.SetRetryMax(3);
    // An erasable disc counts as CD-RW and an empty one as CD-R; a non-erasable disc that already
    // holds something is taken as CD-ROM. If even this page cannot be read, a ready drive still
    // yields CD-ROM, and one that is not ready yields 0.
    if (disc.ReadPage())
      profile = disc.Erasable() ? PROFILE_CDRW : disc.DiscStatus() == TDiscStatus::Empty ? PROFILE_CDR : PROFILE_CDROM;
    else
      profile = FDevice->Ready(0) ? PROFILE_CDROM : 0;
  }
  LastProfile = profile;
  LastMediaType = GetProfileMediaType(profile);
  // A speed the caller set (from the media identification) is kept.
  if (ReferenceSpeed <= 0 || ReferenceSpeed == FTableRefSpeed) {
    // FTableRefSpeed remembers the last value set here, which is how a caller's speed is told
    // apart. After a BD both fields hold 4495.5, so the next medium replaces it; a differing
    // positive value stays across media.
    ReferenceSpeed = NominalSpeed(LastMediaType);
    FTableRefSpeed = ReferenceSpeed;
  }
  return profile;
}

bool TWriteEngine::Rewritable() {
  // Goes through Profile(), so this question also reaches the drive and updates the remembered
  // profile.
  switch (Profile()) {
    case PROFILE_CDRW:
    case PROFILE_DVDRAM:
    case PROFILE_DVDRW_RESTRICTED:
    case PROFILE_DVDRW_SEQUENTIAL:
    case PROFILE_DVDPLUSRW:
    case PROFILE_DDCDRW:
    case PROFILE_BDRE:
    case PROFILE_HDBURN_CDRW: return true;
    default: return false;
  }
}

uint8_t TWriteEngine::MediumType() {
  if (!FDevice) return 0;
  TModePage2A page(FDevice);
  // 0 stands for a missing device and for a failed page read alike.
  return page.ReadPage() ? page.MediumType() : 0;
}

std::string TWriteEngine::MediaName() { return GetProfileName(Profile()); }

// Tries the cheapest evidence first: the drive's own disc status, then the descriptors from sector
// 16, then the sectors from 256. A drive that does not become ready, or a disc on which neither
// area can be read, gives false, so an unknown disc is not reported as blank.
bool TWriteEngine::IsBlank() {
  if (!FDevice) return false;
  TDiscInformation disc(FDevice);
  if (disc.ReadPage() && disc.DiscStatus() == TDiscStatus::Empty) return true;
  if (!FDevice->Ready(8)) return false;
  FDevice->SynchronizeCache();
  std::vector<uint8_t> sectors;
  if (Read16Sectors(*FDevice, 16, sectors)) {
    // A UDF-only disc has zeros where the ISO volume space size lies: it is not blank.
    if (HoldsUdfRecognition(sectors)) return false;
    // The buffer begins at LBA 16, where an ISO 9660 volume has its primary descriptor. A volume
    // size of zero there means no ISO volume, and UDF was ruled out just above.
    const TIsoVD vd(std::span<const uint8_t, kIsoSectorSize>(sectors.data(), kIsoSectorSize));
    return vd.VolumeSpaceSize() == 0;
  }
  // Only sectors that were read and hold nothing count as blank.
  if (!Read16Sectors(*FDevice, 256, sectors)) return false;
  // Reached when the area at 16 could not be read. Sector 256 is where UDF usually keeps its
  // anchor, so sectors 256 to 271 must all be zero.
  return std::all_of(sectors.begin(), sectors.end(), [](uint8_t b) { return b == 0; });
}

int64_t TWriteEngine::FreeSpace(bool WhenBlank) { return WhenBlank ? BlankFreeSpace() : RealFreeSpace(); }

bool TWriteEngine::InitDataWrite() {
  RawData = false;
  // Comes before the choice by medium, because the preparations expect no open session holding
  // data; if closing fails, nothing is prepared.
  if (!CloseOpenSession()) return false;
  switch (LastProfile) {
    case PROFILE_CDR:
    case PROFILE_CDRW: return InitCdData();
    case PROFILE_DVDR: return InitDvdR();
    case PROFILE_DVDRAM: return InitDvdRam();
    case PROFILE_DVDRW_RESTRICTED: return InitDvdRwRestricted();
    case PROFILE_DVDRW_SEQUENTIAL: return InitDvdRwSequential();
    case PROFILE_DVDR_DL_SEQUENTIAL: return InitDvdRDao(true);
    case PROFILE_DVDR_DL_JUMP: DoLog(LK_ERROR, "Init failure: DVD-R DL Jump Recording not supported"); return false;
    case PROFILE_DVDPLUSRW: return InitDvdPlusRW();
    case PROFILE_DVDPLUSR: return InitDvdPlusR();
    case PROFILE_DVDPLUSRW_DL: DoLog(LK_ERROR, "Init Failed: DVD+RW Dual Layer is not supported"); return false;
    case PROFILE_DVDPLUSR_DL: return InitDvdPlusRDl();
    case PROFILE_BDR_SEQUENTIAL:
    case PROFILE_BDR_RANDOM: return InitBd(false);
    case PROFILE_BDRE: return InitBd(true);
    case PROFILE_HDDVDR: return InitDvdRPacket(true);
    case PROFILE_HDBURN_CDR:
    case PROFILE_HDBURN_CDRW: return InitHdBurnCd();
    // Media without a preparation, such as read-only discs or profile 0, are refused here without
    // a log line.
    default: return false;
  }
}

namespace {

// The refusal text of a CD-only preparation for another medium.
QString NotCdText(uint16_t profile, bool audio) {
  switch (profile) {
    case PROFILE_CDROM:
    case PROFILE_DVDROM:
    case PROFILE_DDCDROM: return audio ? "This Media is read-only" : "This media is read-only";
    case PROFILE_DVDR:
    case PROFILE_DVDRAM:
    case PROFILE_DVDRW_RESTRICTED:
    case PROFILE_DVDRW_SEQUENTIAL:
    case PROFILE_DVDPLUSRW:
    case PROFILE_DVDPLUSR:
    case PROFILE_DDCDR:
    case PROFILE_DDCDRW:
      return audio ? "This media is not CD-DA (Audio CD) compatible" : "This media is not CUE SHEET compatible";
    default: return "This media type is unknown";
  }
}

}  // namespace

bool TWriteEngine::InitAudioWrite(const std::vector<int32_t>& TrackList) {
  // Reads the profile afresh instead of using LastProfile, so a disc changed since the last query
  // is judged correctly.
  const uint16_t profile = Profile();
  if (profile == PROFILE_CDR || profile == PROFILE_CDRW) return InitAudio(TrackList);
  DoLog(LK_ERROR, NotCdText(profile, true));
  return false;
}

bool TWriteEngine::InitDataWriteWithCue(const std::vector<int32_t>& TrackList) {
  const uint16_t profile = Profile();
  if (profile == PROFILE_CDR || profile == PROFILE_CDRW) return InitDataCue(TrackList);
  DoLog(LK_ERROR, NotCdText(profile, false));
  return false;
}

bool TWriteEngine::Finalize() {
  TMediaFinalizer& f = *FFinalise;
  // Packet, track-at-once and HD DVD methods leave tracks to be closed one by one; this flag makes
  // the finaliser choose its longer chains where the medium has both kinds.
  f.SetTaoWritingMode(WriteMethod == WRM_DVDRPACKET || WriteMethod == WRM_TAO || WriteMethod == WRM_HDDVD);
  f.SetMediaProfile(LastProfile);
  f.SetMultisession(Multisession);
  // The start and progress handlers are copied now, so one assigned later has no effect on this
  // run, and they receive the finaliser as sender. OnFinalizeDone is looked up at completion and
  // receives the engine.
  f.OnStart = OnFinalizeStart;
  f.OnProgress = OnFinalizeProgress;
  f.OnCompleted = [this](void*) {
    if (OnFinalizeDone) OnFinalizeDone(this, FFinalise->Success());
  };
  return f.StartFinalize();
}

// --- shared steps of the preparations ------------------------------------------------

bool TWriteEngine::NotReady(int waitSec) { return !FDevice || !FDevice->Ready(waitSec); }

// True lets the preparation go on. That includes a disc whose information cannot be read, in which
// case the session and track fields keep their earlier values.
bool TWriteEngine::ClosedCheck(const QString& message, TLog_Kind kind) {
  TDiscInformation disc(FDevice);
  if (!disc.ReadPage()) return true;
  SessionCount = disc.NumberOfSessions();
  FLastSessionState = disc.StateOfLastSession();
  // A reserved or damaged session takes nothing, a finalised disc no further session. A
  // session still open here holds no data (CloseOpenSession closed any that did): only a
  // reservation waiting for its write.
  if (FLastSessionState == 2 || disc.DiscStatus() == TDiscStatus::Complete) {
    DoLog(kind, message);
    return false;
  }
  LastTrackNumber = disc.FirstTrackNumberInLastSession();
  return true;
}

// Looks a track up by its number and returns its start address, or -1 when the drive gives no
// information. Callers have to test for -1 before using the result as an address.
int64_t TWriteEngine::StartTrack(uint32_t number) {
  TTrackInformation track(FDevice);
  track.AddressOrNumberType = 1;
  track.LBAOrTrackNumber = number;
  return track.ReadPage() ? int64_t(track.TrackStartAddress()) : -1;
}

void TWriteEngine::WarmUpRead() {
  TTrackInformation track(FDevice);
  track.AddressOrNumberType = 1;
  // In READ TRACK INFORMATION, number 255 means the invisible or incomplete track. The result is
  // dropped, so a failure here does not stop a preparation.
  track.LBAOrTrackNumber = 255;
  track.ReadPage();
}

// Relies on SessionCount, so ClosedCheck has to run first. With multisession, 98 sessions still
// give 3 (a further session may follow) and 99 give 1. Without it, a count of 0 or 1 gives 0, and
// from 2 on it gives 1.
uint8_t TWriteEngine::NextSessionField() const {
  if (Multisession) return SessionCount > 98 ? 1 : 3;
  return SessionCount < 2 ? 0 : 1;
}

// BurnProofOk is taken from the page after the drive has accepted it; a refused page leaves the
// earlier value in place.
bool TWriteEngine::PageWrite(TModePage5& page) {
  if (!page.WritePage()) return false;
  BurnProofOk = page.BurnProof();
  return true;
}

void TWriteEngine::FlushCache(const QString& message) {
  // The immediate bit is clear, so the call blocks until the flush ends or six minutes pass,
  // unlike the polled flush in FSync. A failure is logged as a warning and the preparation goes
  // on.
  uint8_t cdb[16] = {0x35};
  if (!FDevice->FastSendCommand(cdb, 360000, false, nullptr, 0, nullptr)) DoLog(LK_WARNING, message, {Sense()});
}

bool TWriteEngine::Reserve() {
  // The reservation is rounded up to a multiple of 32 blocks: a BlockCount of 1000 becomes 1024,
  // or 0x400, and bytes 5 to 8 of the command hold 00 00 04 00.
  const uint32_t size = uint32_t(AlignUp64(32, BlockCount));
  uint8_t cdb[16] = {0x53, 0, 0, 0, 0, uint8_t(size >> 24), uint8_t(size >> 16), uint8_t(size >> 8), uint8_t(size)};
  return FDevice->FastSendCommand(cdb, 360000, false, nullptr, 0, nullptr);
}

// Call it once FirstSectorIndex and BlockCount are final, since the end index is derived from
// them. The method stored here later decides how Finalize closes the disc. An empty text skips the
// log entry, and the constant true lets a preparation return this call directly.
bool TWriteEngine::Finish(TWriteMethod method, const QString& successText) {
  LastSectorIndex = FirstSectorIndex + BlockCount;
  WriteSectorSize = 2048;
  WriteMethod = method;
  if (!successText.isEmpty()) DoLog(LK_INFO, successText);
  return true;
}
