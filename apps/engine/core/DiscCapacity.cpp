// Whether the disc in the chosen writer can take the project: its state, kind and
// room. A refusal shows why, logs it, opens the tray and answers false, so the writer
// dialog stays open for another disc.

#include "apps/engine/core/EngineRun.h"
#include "apps/engine/core/Etr.h"
#include "apps/manager/project/FenwixProject.h"
#include "drive/mmc/ProfileTables.h"
#include "drive/scsi/AbstractDevice.h"
#include "apps/engine/core/EngineWriter.h"
#include "apps/engine/core/ProjectFacts.h"
#include "drive/write/WriteEngine.h"
#include "foundation/locale/LocaliseText.h"
#include "foundation/log/Log.h"
#include "foundation/settings/FenwixSettings.h"

namespace {

constexpr int64_t kTwoMinutesAudio = 21168000;  // 9000 frames of 2352 bytes
// Audio lengths in bytes, at 75 frames a second and 2352 bytes a frame: 80 x 60 x 75 x 2352 =
// 846720000. The 90 and 99 minute limits follow the same sum.
constexpr int64_t k80Minutes = 846720000;
constexpr int64_t k90Minutes = 952560000;
constexpr int64_t k99Minutes = 1047816000;
// Matched exactly against BlankSize in CheckDiscCapacity: an incomplete disc that reports this
// size is judged as a blank one.
constexpr int64_t kIncompleteAsEmpty = 2295104;
constexpr int kFrameBytes = 2352;

// Packs a value from 0 to 99 as two decimal digits in hex, so that a %.2x format prints it as
// read: 74 gives 7 * 16 + 4 = 0x74.
int Bcd(int v) { return (v / 10) * 16 + v % 10; }

}  // namespace

// Keeps the localised reason in FRefusal and shows it as the step caption. It replaces any earlier
// reason, so details are appended only after this call.
void TEngineRun::RefuseDisc(const QString& Caption) {
  FRefusal = LocaliseText(Caption);
  FDisplay.SetStepCaption(FRefusal);
  // The disc goes out only when the tray is ours to open: a tray another program
  // locked (it may be writing that disc) stays shut.
  if (FDevice && FDevice->LocksTray()) FDevice->UnlockTray();
  if (FDevice) FDevice->OpenTray();
}

// Takes both amounts as sector counts and multiplies them by 2048 for the sizes shown: 360000
// required and 350000 available leave 10000 missing, or 20480000 bytes. Multisession changes only
// the wording.
void TEngineRun::ReportNotEnoughSpace(int64_t Available, int64_t Required, bool Multisession) {
  RefuseDisc(Multisession ? QStringLiteral("This multisession media doesn't have enough free space.")
                          : QStringLiteral("This media doesn't have enough free space."));
  AddToLogFmt(LK_ERROR,
              QStringLiteral("Opening tray: media (%s) doesn't have enough free sectors (%d required, %d Available, "
                             "%s missing)"),
              {FDisc.ProfileName, Required, Available, SizeToText((Required - Available) * 2048)});
  // Appended after RefuseDisc has set the reason: the step caption keeps the short sentence, while
  // FRefusal also carries the three sizes.
  FRefusal += u'\n' + LocaliseText(QStringLiteral("Required: %1, available: %2, missing: %3"))
                          .arg(SizeToText(Required * 2048), SizeToText(Available * 2048),
                               SizeToText((Required - Available) * 2048));
}

namespace {

// Rounds down, and serves only the figures of a refusal: the checks that call it compare bytes.
int64_t Sectors(int64_t bytes) { return bytes / 2048; }

}  // namespace

// Runs from the general obstacles to the state of the disc, and the first refusal ends it. True
// can also mean that the project fits only once the disc is erased; that answer is held in
// FEraseChoice, which AcceptWriter's following PromptToErase call reads instead of asking again.
bool TEngineRun::CheckDiscCapacity() {
  const TDiscDetails& d = FDisc;
  const uint8_t kind = FProject->ProjectMode();
  // Nothing a drive that is not ready reports about its disc can be trusted.
  if (!d.Ready) {
    RefuseDisc(QStringLiteral("The drive is not ready. Wait a moment, or insert another media."));
    AddToLogFmt(LK_ERROR, QStringLiteral("Opening tray: the drive is not ready (%s) - %s"),
                {d.ProfileName, d.NotReadyText});
    return false;
  }
  // Must come before the checks below: it may change the multisession policy, which
  // CheckAppendableDisc and PromptToErase read.
  KeepSingleSessionMediumClosed();
  // The overburn is settled only when the audio exceeds the blank size. Once accepted, the disc
  // still goes through the state checks, where CheckBlankDisc lets an audio CD pass whatever its
  // size.
  if (kind == PROJECT_KIND_AUDIOCD && FRequiredSize > d.BlankSize && !SettleAudioOverburn()) return false;
  // The whole disc is to be erased, so its blank size counts here and not the space left after its
  // present data.
  if (FProject->KindInfo().ErasesWholeDisc && d.Erasable) {
    if (d.BlankSize < FRequiredSize) {
      ReportNotEnoughSpace(Sectors(d.BlankSize), Sectors(FRequiredSize), true);
      return false;
    }
    return PromptToErase();
  }
  // An empty disc passes, as it needs no erase; one with data could not be erased by this drive.
  if (RewritableProfile(d.Profile) && !d.Erasable && d.DiscStatus != TDiscStatus::Empty) {
    RefuseDisc(QStringLiteral("This rewritable media is incompatible with this drive."));
    AddToLog(LK_ERROR, QStringLiteral("Opening tray: Rewritable media is write-incompatible with this drive"));
    return false;
  }
  // Stays Refused in the packet-writing branch, which reports its reason but assigns no result.
  TDiscFit fit = TDiscFit::Refused;
  // The order matters: an empty disc is taken as blank before its packet formatting is looked at,
  // and an incomplete disc with neither a session nor packet formatting falls through to
  // CheckClosedDisc.
  if (d.DiscStatus == TDiscStatus::Empty ||
      (d.DiscStatus == TDiscStatus::Incomplete && d.BlankSize == kIncompleteAsEmpty)) {
    fit = CheckBlankDisc() ? TDiscFit::Fits : TDiscFit::Refused;
  } else if (d.DiscStatus == TDiscStatus::Incomplete && d.Sessions >= 1 && !d.PacketFormatted) {
    fit = CheckAppendableDisc();
  } else if (d.PacketFormatted) {
    RefuseDisc(
        QStringLiteral("This DVD-R is formatted for packet writing, and can't be used for DVD-VIDEO or ISO "
                       "burning"));
    AddToLog(LK_ERROR, QStringLiteral("Opening tray: This DVD-R is formatted for packet writing, and can't be used "
                                      "for DVD-VIDEO or ISO creation"));
  } else {
    fit = CheckClosedDisc() ? TDiscFit::Fits : TDiscFit::Refused;
  }
  // Leaves with true for FitsOnceErased and false for Refused; only a plain Fits goes on to the
  // media report and the volume name.
  if (fit != TDiscFit::Fits) return fit == TDiscFit::FitsOnceErased;
  if (!FMediaHasAlreadyBeenReported) {
    FMediaHasAlreadyBeenReported = true;
    AddToLogFmt(LK_INFO, QStringLiteral("Detected media $%.4x : %s"), {int(d.Profile), d.ProfileName});
    if (!d.MediumTypeText.isEmpty()) AddToLog(LK_INFO, d.MediumTypeText);
  }
  // An image given whole (burn-ISO) keeps its own volume name: none is chosen or logged.
  if (!FImageReady && FProject->KindInfo().BuiltFromTree && kind != PROJECT_KIND_AUDIOCD) EnsureVolumeName();
  return true;
}

// Measures again with the write engine's own figures, in sectors of the project's write size.
// Needs a chosen writer: WriteEngine() is null without one and is dereferenced here.
bool TEngineRun::SessionFits() {
  // An audio CD's overburn was settled with the user before.
  if (FProject->ProjectMode() == PROJECT_KIND_AUDIOCD) return true;
  TWriteEngine& engine = *WriteEngine();
  const int sectorSize = ProjectWriteSectorSize(FProject.get());
  // Rounded up, since a partly filled sector takes a whole one: 2049 bytes in sectors of 2048 need
  // 2.
  const int64_t required = (FRequiredSize + sectorSize - 1) / sectorSize;
  int64_t room = engine.FreeSpace(false);
  // A blank DVD-RW prepared for a write at once reports no room at all: the measure of
  // the disc when it was chosen stands then.
  if (room <= 0 && FDisc.DiscStatus == TDiscStatus::Empty) room = FDisc.BlankSize / sectorSize;
  // Overwrite media count their room from the disc's start, not from the session's.
  if (IsOverwriteProfile(engine.LastProfile)) room -= std::max<int64_t>(engine.FirstSectorIndex, 0);
  // HD burn counts twice the room, matching the doubled blank size that CheckBlankDisc accepted.
  if (engine.HdBurn) room *= 2;
  if (required <= room) return true;
  // The subtraction above can take the room below zero; it is reported as zero so that the missing
  // amount never exceeds the required one.
  ReportNotEnoughSpace(std::max<int64_t>(room, 0), required, engine.DiscStatus == TDiscStatus::Incomplete);
  return false;
}

// Called only when the audio exceeds the blank size, so the excess is positive. Up to two minutes
// over is logged and accepted without a question, a length of 99 minutes or more is refused, and
// between them the user decides.
bool TEngineRun::SettleAudioOverburn() {
  const int64_t excess = FRequiredSize - FDisc.BlankSize;
  if (excess <= kTwoMinutesAudio) {
    // Whole frames, then whole seconds: an excess of 10584000 bytes is 4500 frames, so 60 seconds,
    // logged as 1'0".
    const int64_t seconds = excess / kFrameBytes / 75;
    AddToLogFmt(LK_IMPORTANT, QStringLiteral("%d'%d\" Overburn on CD-R media is required"),
                {seconds / 60, seconds % 60});
    return true;
  }
  if (FRequiredSize >= k99Minutes) {
    RefuseDisc(QStringLiteral("The audio CD is too long for any CD."));
    AddToLog(LK_ERROR, QStringLiteral("Opening tray: the audio CD needs 99 minutes or more"));
    return false;
  }
  // The shortest disc length strictly above the audio: one byte under 80 minutes asks for an 80
  // minute CD, exactly 80 minutes for a 90 minute one.
  const int n = FRequiredSize < k80Minutes ? 80 : FRequiredSize < k90Minutes ? 90 : 99;
  FDisplay.SetStepCaption({});
  const QString text =
      LocaliseText(QStringLiteral("The data to burn requires at least a %1 Minutes CD, which can't be detected."))
          .arg(n) +
      "\r\n" +
      LocaliseText(QStringLiteral("Are you sure you have a %1 minutes CD inserted (if not, the CD WILL BE a coaster)"))
          .arg(n);
  // Any answer but Yes stops here without RefuseDisc, so the tray stays shut and no refusal text
  // is set.
  if (FWindow.Ask(TQuestion::AudioCdLength, text, false) != TAnswer::Yes) return false;
  // The time is split by 75 frames and 60 seconds: 383255 frames are 5110 seconds and 5 frames,
  // logged as 85:10:05.
  const int64_t frames = FRequiredSize / kFrameBytes;
  AddToLogFmt(LK_IMPORTANT, QStringLiteral("Big overburn attempted : %.2x:%.2x:%.2x MSF"),
              {Bcd(int(frames / 75 / 60)), Bcd(int(frames / 75 % 60)), Bcd(int(frames % 75))});
  return true;
}

// Writing starts at sector 0. The size decides, with HD burn as the last resort before a refusal.
bool TEngineRun::CheckBlankDisc() {
  const TDiscDetails& d = FDisc;
  const uint8_t kind = FProject->ProjectMode();
  FTrackStart = 0;
  FSessionCount = d.Sessions;
  // A restricted overwrite disc that reports no blank size is not called unwritable for that; it
  // goes on to the size comparison.
  if (d.BlankSize == 0 && !IsRestrictedOverwriteProfile(d.Profile)) {
    RefuseDisc(QStringLiteral("This media is not writable."));
    AddToLogFmt(LK_ERROR, QStringLiteral("Opening tray: media (%s) is not writable"), {d.ProfileName});
    return false;
  }
  // An audio CD's overburn was settled before.
  if (FRequiredSize <= d.BlankSize || kind == PROJECT_KIND_AUDIOCD) return true;
  // Switched off first, so that a refusal below leaves the writer without HD burn.
  if (FWriter) FWriter->SetHdBurn(false);
  // The project must stay strictly under twice the blank size: with 700000000 bytes blank,
  // 1399999999 still passes and 1400000000 does not.
  if (d.Profile == PROFILE_CDR && FSettings->Wd_HdBurn() && FRequiredSize < 2 * d.BlankSize && d.HdBurnSupport) {
    AddToLog(LK_IMPORTANT, QStringLiteral("HD BURN will be used"));
    if (FWriter) FWriter->SetHdBurn(true);
    return true;
  }
  ReportNotEnoughSpace(Sectors(d.BlankSize), Sectors(FRequiredSize), false);
  return false;
}

// For a disc that holds data but is still open. A project for blank media needs an erase, one that
// may add a session goes to CheckSessionAppend, and the rest can use the disc only if it is
// erasable.
TDiscFit TEngineRun::CheckAppendableDisc() {
  const TDiscDetails& d = FDisc;
  if (FProject->KindInfo().BlankMediaOnly) {
    if (d.Erasable) return PromptToErase() ? TDiscFit::Fits : TDiscFit::Refused;
    RefuseDisc(QStringLiteral("Only blank (empty) media are allowed now."));
    AddToLogFmt(LK_ERROR,
                QStringLiteral("Opening tray: media (%s) is not blank or erasable, Only blank (empty) is allowed "
                               "for ISO, Audio CD or DVD-VIDEO"),
                {d.ProfileName});
    return TDiscFit::Refused;
  }
  if (FProject->MultisessionInfos().MultisessionDiscPolicy != MDP_EjectDisc ||
      FProject->ProjectMode() == PROJECT_KIND_MULTISESSION)
    return CheckSessionAppend();
  if (d.Erasable) {
    // A data disc that adds no session: only a rewritable disc that is erased will do.
    if (IsSingleSessionRewritableProfile(d.Profile) && d.BlankSize < FRequiredSize) {
      ReportNotEnoughSpace(Sectors(d.BlankSize), Sectors(FRequiredSize), false);
      return TDiscFit::Refused;
    }
    return PromptToErase() ? TDiscFit::Fits : TDiscFit::Refused;
  }
  RefuseDisc(
      QStringLiteral("This media isn't blank, but still writable (multisession), and is not supported "
                     "for this project."));
  AddToLogFmt(LK_IMPORTANT,
              QStringLiteral("Opening tray: media (%s) is not blank or erasable, only blank is allowed for this "
                             "project"),
              {d.ProfileName});
  return TDiscFit::Refused;
}

// Room is judged by FreeSize, what is left after the data, while BlankSize tells what an erase
// would give back.
TDiscFit TEngineRun::CheckSessionAppend() {
  const TDiscDetails& d = FDisc;
  FTrackStart = d.FirstSector;
  FSessionCount = d.Sessions;
  // Too little is free but the erased disc would do, as with 1 GB free, 4 GB blank and 3 GB
  // required: erasing is the only way, so the choice to keep the data is not offered.
  if (d.Erasable && d.FreeSize < FRequiredSize && d.BlankSize >= FRequiredSize)
    return PromptToErase() ? TDiscFit::FitsOnceErased : TDiscFit::Refused;
  if (d.Erasable && FSettings->Ms_EraseRw() && !FTweak.ForceMultisession()) {
    const QString text = LocaliseText(QStringLiteral("An erasable media has been detected, and contains some data.")) +
                         "\r\n" + LocaliseText(QStringLiteral("Do you want to blank it ?")) + "\r\n\r\n" +
                         LocaliseText(QStringLiteral("* \"Yes\" to blank the media (all data will be lost)")) + "\r\n" +
                         LocaliseText(QStringLiteral("* \"No\" to use the media as is (all data will be kept)")) +
                         "\r\n" + LocaliseText(QStringLiteral("* \"Cancel\" to eject the media, and try another one"));
    const TAnswer a = FWindow.Ask(TQuestion::BlankErasable, text, true);
    if (a == TAnswer::Yes) {
      // Recorded so that PromptToErase does not ask a second time and EraseDisc knows the erase
      // was agreed to.
      FEraseChoice = TEraseChoice::Erase;
      return TDiscFit::FitsOnceErased;
    }
    // Whatever is neither Yes nor No counts as Cancel: the disc is declined and the tray opened
    // for another.
    if (a != TAnswer::No) {
      FEraseChoice = TEraseChoice::Declined;
      RefuseDisc(QStringLiteral("Please insert another writable media."));
      AddToLogFmt(LK_IMPORTANT, QStringLiteral("Opening tray: user refused to use this media (%s)"), {d.ProfileName});
      return TDiscFit::Refused;
    }
    // No: the next session goes after the data, which is never erased.
    FEraseChoice = TEraseChoice::UseAsIs;
    AddToLogFmt(LK_INFO, QStringLiteral("Media (%s) used as is: its data is kept"), {d.ProfileName});
  }
  // Reached when the data stays on the disc, so the new session must fit in the free space alone.
  if (d.FreeSize < FRequiredSize) {
    ReportNotEnoughSpace(Sectors(d.FreeSize), Sectors(FRequiredSize), true);
    return TDiscFit::Refused;
  }
  return TDiscFit::Fits;
}

// An erasable disc that would be too small even when blank gets the same refusal as one that
// cannot be erased.
bool TEngineRun::CheckClosedDisc() {
  // Only erasing it makes a closed disc usable.
  if (FDisc.Erasable && FDisc.BlankSize >= FRequiredSize) return PromptToErase();
  RefuseDisc(QStringLiteral("This media is not empty/writable. Use another media."));
  AddToLogFmt(LK_IMPORTANT, QStringLiteral("Opening tray: Inserted media (%s) is not empty/writable."),
              {FDisc.ProfileName});
  return false;
}

namespace {

QString SingleSessionText(uint16_t profile) {
  switch (profile) {
    case PROFILE_DVDRAM:
      return QStringLiteral("Multisession setting ignored, DVD-RAM media doesn't provide support for multisession");
    case PROFILE_BDRE:
      return QStringLiteral("Multisession setting ignored, Blu-Ray media doesn't provide support for multisession");
    default:
      return QStringLiteral(
          "Multisession setting ignored, DVD+RW and DVD-RW Sequential media doesn't provide support for multisession");
  }
}

}  // namespace

// Acts only on an overwrite medium whose project wants the disc kept open; any other pairing
// leaves the policy untouched.
void TEngineRun::KeepSingleSessionMediumClosed() {
  const uint16_t profile = FDisc.Profile;
  if (!IsOverwriteProfile(profile) || !ProjectKeepsDiscOpen(FProject.get())) return;
  // Written in place, such a disc holds one session, which its close ends: the project
  // is told so before anything is written, and asks for the close it gets. An erase it
  // asked for is kept.
  AddToLog(LK_IMPORTANT, SingleSessionText(profile));
  // A reference into the project, so the new policy is what the later checks read.
  // MDP_EraseThenWriteButDontClose becomes MDP_EraseThenWriteThenClose, and every other policy
  // that gets here becomes MDP_WriteThenClose.
  TMultisessionDiscPolicy& policy = FProject->MultisessionInfos().MultisessionDiscPolicy;
  policy = policy == MDP_EraseThenWriteButDontClose ? MDP_EraseThenWriteThenClose : MDP_WriteThenClose;
}
