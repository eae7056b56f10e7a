#include "drive/write/LongOp.h"

#include <QString>
#include <algorithm>
#include <cmath>
#include <optional>

#include "drive/mmc/ModePage2A.h"
#include "drive/mmc/ProfileList.h"
#include "drive/scsi/AbstractDevice.h"
#include "platform/clock/Clock.h"
#include "platform/registry/Registry.h"

namespace {

using fenwix::platform::Clock;

constexpr int64_t kStallLimitMs = int64_t{10} * 60 * 1000;
// After the poll at once, the gaps between polls: from a floor that does not flood the
// drive, doubling to a cap that catches a long operation's end within a second.
constexpr int kFirstBackoffMs = 10;
constexpr int kLastBackoffMs = 1000;

QString DurationKey(const std::string& opName) {
  return QString::fromStdString("Software\\Qel\\" + (opName.empty() ? std::string("LongOps") : opName));
}

// The learned duration is stored as the date-time value's 8 bytes (days).
std::optional<double> ReadStoredDays(const QString& key, const QString& name) {
  fenwix::platform::Registry reg(fenwix::platform::HKEY_CURRENT_USER);
  if (!reg.OpenKeyReadOnly(key) || !reg.ValueExists(name)) return std::nullopt;
  double days = 0;
  if (reg.ReadBinaryData(name, &days, sizeof days) != int(sizeof days) || !std::isfinite(days)) return std::nullopt;
  return days;
}

}  // namespace

TLongOp::TLongOp(TAbstractDevice* aDevice) : FDevice(aDevice) {}

TLongOp::~TLongOp() {
  if (FTimer) FTimer->Stop();
}

int64_t TLongOp::ElapsedMs() const { return FInProgress ? Clock().NowMs() - FStartMs : FElapsedMs; }

TDateTime TLongOp::Elapsed() const { return MsToDays(ElapsedMs()); }

bool TLongOp::IsTimedOut() const {
  if (!FInProgress) return !FSuccess;
  return Clock().NowMs() - FStartMs > int64_t(CompletionTimeOutMs);
}

void TLongOp::Start() {
  FSuccess = false;
  FFailureText.clear();
  FInProgress = true;
  FStartMs = Clock().NowMs();
  FElapsedMs = 0;
  FBestDriveProgress = 0;
  FLastAdvanceMs = FStartMs;
  FShownProgress = 0;
  FPollStartMs = FStartMs + int64_t(CompletionTimeOutMs);
  FBackoffMs = 0;
  if (!FTimer) FTimer = LongOpScheduler().CreateTimer();
  FDone = false;
  if (OnStart) OnStart(this);
  FTimerMs = PollIntervalMs;
  FTimer->Start(FTimerMs, [this] { Tick(); });
}

void TLongOp::MarkSucceeded() {
  FSuccess = true;
  FErrorText = OpName + " completed successfully";
}

void TLongOp::StopTimer() {
  if (FTimer) FTimer->Stop();
}

void TLongOp::SetPollDelay(int64_t delayMs) { FPollStartMs = Clock().NowMs() + delayMs; }

void TLongOp::PollWithBackoff() {
  FPollStartMs = Clock().NowMs();
  FBackoffMs = kFirstBackoffMs;
  FTimerMs = 0;
  if (FTimer && FInProgress) FTimer->Start(FTimerMs, [this] { Tick(); });
}

void TLongOp::Tick() {
  if (!FInProgress || Clock().NowMs() < FPollStartMs) return;
  PollStep();
  // Backing off: each poll sets the next gap until the gaps reach the cap.
  if (!FInProgress || FBackoffMs == 0 || FTimerMs == FBackoffMs) return;
  FTimerMs = FBackoffMs;
  FTimer->Start(FTimerMs, [this] { Tick(); });
  FBackoffMs = std::min(FBackoffMs * 2, kLastBackoffMs);
}

void TLongOp::Complete(bool success) {
  if (FTimer) FTimer->Stop();
  FElapsedMs = Clock().NowMs() - FStartMs;
  RaiseProgress(0, 65535);
  FInProgress = false;
  FSuccess = success;
  if (success)
    FErrorText = OpName + " completed successfully";
  else if (!FFailureText.empty())
    FErrorText = FFailureText;
  else
    FErrorText = FDevice ? FDevice->GetSenseDetails() : std::string("No selected device");
  if (OnCompleted) OnCompleted(this);
  FDone = true;
}

bool TLongOp::WaitForCompletion() {
  if (!Synchronous) return true;
  return LongOpScheduler().WaitUntil([this] { return FDone; });
}

void TLongOp::RaiseProgress(TDateTime remaining, uint16_t progress) {
  if (OnProgress) OnProgress(this, Elapsed(), remaining, progress);
}

void TLongOp::ReportProgressFromSense(const uint8_t* sense) {
  const TDateTime elapsed = Elapsed();
  uint16_t p = 0;
  if (sense && (sense[15] & 0x80)) p = uint16_t(sense[16] << 8 | sense[17]);
  TDateTime remaining;
  uint16_t progress;
  if (p > 0) {
    const TDateTime total = elapsed * 65535.0 / p;
    remaining = total - elapsed;
    progress = p;
  } else {
    const TDateTime minute = 1.0 / 1440.0;
    if (FEstimatedDays <= 0) FEstimatedDays = minute;  // no estimate: grow from a minute
    while (elapsed > FEstimatedDays) FEstimatedDays += minute;
    remaining = FEstimatedDays - elapsed;
    progress = uint16_t(std::trunc(elapsed * 65535.0 / FEstimatedDays));
  }
  // A grown estimate or a drive that starts its count again must not move the bar back.
  progress = std::max(progress, FShownProgress);
  FShownProgress = progress;
  RaiseProgress(remaining, progress);
}

void TLongOp::FailWithSense(const uint8_t* sense) {
  if (FDevice && sense[2] != 0) {
    FDevice->SetSenseKey(sense[2] & 0x0F);
    FDevice->SetAsc(sense[12]);
    FDevice->SetAscQ(sense[13]);
  }
  Complete(false);
}

bool TLongOp::FailedOnDeferredError() {
  if (!FDevice || (FDevice->SenseKey() != 3 && FDevice->SenseKey() != 4)) return false;
  Complete(false);
  return true;
}

void TLongOp::FailStalled(const uint8_t* sense, const std::string& reason) {
  FFailureText = reason;
  if (FDevice && sense && (sense[2] & 0x0F) != 0) {
    FDevice->SetSenseKey(sense[2] & 0x0F);
    FDevice->SetAsc(sense[12]);
    FDevice->SetAscQ(sense[13]);
  }
  Complete(false);
}

bool TLongOp::TrackProgress(const uint8_t* sense) {
  ReportProgressFromSense(sense);
  const int64_t now = Clock().NowMs();
  std::string failure;
  if (sense && (sense[15] & 0x80)) {
    const uint16_t p = uint16_t(sense[16] << 8 | sense[17]);
    if (p > FBestDriveProgress) {
      FBestDriveProgress = p;
      FLastAdvanceMs = now;
    }
    if (now - FLastAdvanceMs >= kStallLimitMs)
      failure = OpName + " did not finish: the drive's progress has not advanced for 10 minutes";
  } else {
    const int64_t limit = std::max(kStallLimitMs, 3 * FLearnedMs);
    if (now - FStartMs >= limit)
      failure = OpName + " did not finish within " + std::to_string(limit / 60000) +
                " minutes and the drive reports no progress";
  }
  if (failure.empty()) return true;
  FailStalled(sense, failure);
  return false;
}

std::string TLongOp::BuildUid() {
  FWriteSpeed = 706;
  if (!FDevice) return FUid = {};
  std::string uid = FDevice->VendorID() + FDevice->ProductID() + FDevice->ProductRev();
  for (char& c : uid)
    if (c == ' ') c = '_';
  TProfileList profiles(FDevice);
  if (profiles.ReadPage()) uid += "_" + GetProfileName(profiles.CurrentProfile());
  if (QuickOp) uid += "_Q";
  TModePage2A page(FDevice);
  if (page.ReadPage()) {
    uint16_t ws = page.Current_Write_speed();
    if (ws == 0) ws = page.Current_Write_speed_Obsolete();
    if (ws != 0) FWriteSpeed = ws;
  }
  uid += "_" + std::to_string(FWriteSpeed);
  return FUid = uid;
}

void TLongOp::LoadEstimate() {
  BuildUid();
  FEstimatedDays = 0;
  try {
    if (auto stored = ReadStoredDays(DurationKey(OpName), QString::fromStdString(FUid))) FEstimatedDays = *stored;
  } catch (const std::exception&) {
    // the registry is a convenience: fall back on the default estimate
  }
  if (FEstimatedDays <= 0)
    FEstimatedDays = double(QuickOp ? QuickDefaultTime : NormalDefaultTime) / FWriteSpeed / 86400.0;
  FLearnedMs = int64_t(FEstimatedDays * 86400000.0);
}

void TLongOp::StoreDuration() {
  const double measured = MsToDays(Clock().NowMs() - FStartMs);
  FEstimatedDays = measured;
  try {
    const QString name = QString::fromStdString(FUid);
    auto stored = ReadStoredDays(DurationKey(OpName), name);
    if (stored && *stored >= measured) return;
    fenwix::platform::Registry reg(fenwix::platform::HKEY_CURRENT_USER);
    if (reg.OpenKey(DurationKey(OpName), true)) reg.WriteBinaryData(name, &measured, sizeof measured);
  } catch (const std::exception&) {
    // nothing stored: the next run uses the default estimate
  }
}

bool TLongOp::SendImmediate(uint8_t* cdb) {
  return FDevice && FDevice->FastSendCommand(cdb, int(CompletionTimeOutMs), false, nullptr, 0, nullptr);
}
