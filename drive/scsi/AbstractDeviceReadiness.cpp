// Readiness tests and waits of TAbstractDevice (TEST UNIT READY, 00) and the tray waits.
#include <functional>

#include "drive/scsi/AbstractDevice.h"
#include "drive/scsi/MessagePump.h"
#include "platform/clock/Clock.h"

using fenwix::platform::Clock;

namespace {

constexpr int kTestUnitReadyTimeOutMs = 20000;

bool StillBecomingReady(const TSense& s) {
  return s.IsMediumMayHaveChanged() || s.IsBecomingReady() || s.IsLongOperationInProgress();
}

// TEST UNIT READY polled every 100 ms while keepWaiting(sense) holds, pumping events,
// for at most timeOutSec seconds.
bool PollReady(TAbstractDevice& d, int timeOutSec, uint8_t* sb, const std::function<bool(const TSense&)>& keepWaiting) {
  auto once = [&] {
    uint8_t cdb[16] = {0x00};
    return d.FastSendCommand(cdb, kTestUnitReadyTimeOutMs, false, nullptr, 0, sb);
  };
  bool ok = once();
  if (timeOutSec < 1) return ok;
  const int64_t start = Clock().NowMs();
  while (!ok && keepWaiting(d.Sense())) {
    if (!MessagePump().ProcessMessages()) break;
    if (Clock().NowMs() - start >= int64_t(timeOutSec) * 1000) break;
    Clock().SleepMs(100);
    ok = once();
  }
  return ok;
}

}  // namespace

bool TAbstractDevice::Ready(int timeOutSec, uint8_t* sb) {
  if (!FOnline) return false;
  return PollReady(*this, timeOutSec, sb, [](const TSense&) { return true; });
}

bool TAbstractDevice::WaitForNewlyInsertedMediaReadiness(int timeOutSec) {
  if (!FOnline) return false;
  return PollReady(*this, timeOutSec, nullptr, StillBecomingReady);
}

bool TAbstractDevice::Wait_Until_Long_Op_Finishes(int timeOutMs) {
  const int64_t start = Clock().NowMs();
  Clock().SleepMs(100);
  for (;;) {
    uint8_t cdb[16] = {0x00};
    if (FastSendCommand(cdb, kTestUnitReadyTimeOutMs, false, nullptr, 0, nullptr)) return true;
    const bool inProgress = FSense.Key == kSenseNotReady && FSense.IsLogicalUnitNotReady();
    if (!inProgress || Clock().NowMs() - start >= timeOutMs) return false;
    Clock().SleepMs(25);
  }
}

namespace {

// What a TEST UNIT READY that failed with a known sense says about the drive.
struct ReadyStatusRow {
  uint8_t key, asc, ascq;
  TReadyStatus status;
  TDevBusyStatus busy;
  const char* text;
};

constexpr ReadyStatusRow kReadyStatuses[] = {
    {0x02, 0x04, 0x01, READYSTATUS_CHANGING, DEV_PARSING_MEDIA,
     "Retrieving media information... Please wait while media become ready"},
    {0x02, 0x04, 0x04, READYSTATUS_CHANGING, DEV_FORMATTING, "Media not ready : Format in progress"},
    {0x02, 0x04, 0x05, READYSTATUS_CHANGING, DEV_REBUILDING, "Media not ready : Rebuild in progress"},
    {0x02, 0x04, 0x06, READYSTATUS_CHANGING, DEV_RECALCULATING, "Media not ready : Recalculation in progress"},
    {0x02, 0x04, 0x07, READYSTATUS_CHANGING, DEV_OP_IN_PROGRESS, "Media not ready : Operation in progress"},
    {0x02, 0x04, 0x08, READYSTATUS_CHANGING, DEV_LONG_WRITING, "Media not ready : Long write in progress"},
    {0x06, 0x28, 0x00, READYSTATUS_CHANGING, DEV_MEDIA_CHANGED, "Not ready to ready change, medium may have changed"},
    {0x02, 0x30, 0x00, READYSTATUS_BADMEDIA, DEV_NOT_BUSY, "Cannot read media : Incompatible medium installed"},
    {0x02, 0x30, 0x01, READYSTATUS_BADMEDIA, DEV_NOT_BUSY, "Cannot read media : Unknown format"},
    {0x02, 0x30, 0x02, READYSTATUS_BADMEDIA, DEV_NOT_BUSY, "Cannot read media : Incompatible format"},
    {0x02, 0x3A, 0x00, READYSTATUS_NOMEDIA, DEV_NOT_BUSY,
     "Drive not ready, no media detected. Verify if your device tray is closed."},
    {0x02, 0x3A, 0x01, READYSTATUS_NOMEDIA, DEV_NOT_BUSY,
     "Drive not ready, no media detected. Verify if your device tray is closed."},
    {0x02, 0x3A, 0x02, READYSTATUS_TRAYOPEN, DEV_NOT_BUSY,
     "Media not ready, device tray opened Please close the tray before retry"},
    {0x04, 0x09, 0x00, READYSTATUS_HWFAIL, DEV_NOT_BUSY, "Hardware problem : Track following failure"},
    {0x04, 0x09, 0x01, READYSTATUS_HWFAIL, DEV_NOT_BUSY, "Hardware problem : Tracking servo failure"},
    {0x04, 0x09, 0x02, READYSTATUS_HWFAIL, DEV_NOT_BUSY, "Hardware problem : Focus servo failure"},
    {0x04, 0x09, 0x03, READYSTATUS_HWFAIL, DEV_NOT_BUSY, "Hardware problem : Spindle servo failure"},
    {0x04, 0x09, 0x04, READYSTATUS_HWFAIL, DEV_NOT_BUSY, "Hardware problem : Head selection fault"},
    {0x06, 0x29, 0x00, READYSTATUS_HWFAIL, DEV_NOT_BUSY, "Hardware problem : Bus reset occured or read time out"},
};

const ReadyStatusRow* ReadyStatusOf(const TSense& s) {
  for (const ReadyStatusRow& row : kReadyStatuses)
    if (s.Is(row.key, row.asc, row.ascq)) return &row;
  return nullptr;
}

}  // namespace

TReadyStatus TAbstractDevice::ReadyStatus(TDevBusyStatus& devStatus) {
  devStatus = DEV_NOT_BUSY;
  if (Ready(0)) return READYSTATUS_READY;
  const ReadyStatusRow* row = ReadyStatusOf(FSense);
  if (row == nullptr) return READYSTATUS_NOTREADY;
  devStatus = row->busy;
  return row->status;
}

std::string TAbstractDevice::DetailedReadyStatusAsString() {
  if (Ready(0)) return "Media ready to use";
  const ReadyStatusRow* row = ReadyStatusOf(FSense);
  return row != nullptr ? row->text : "Unknown ready status";
}

namespace {

bool ReadyFailsWith(TAbstractDevice& d, uint8_t ascq) {
  uint8_t sb[kSenseBufferSize] = {};
  return !d.Ready(0, sb) && d.Sense().Is(kSenseNotReady, kAscMediumNotPresent, ascq);
}

}  // namespace

bool TAbstractDevice::IsTrayOpen() { return ReadyFailsWith(*this, 0x02); }
bool TAbstractDevice::IsTrayClosedAndNoMediaInserted() { return ReadyFailsWith(*this, 0x00); }
bool TAbstractDevice::IsTrayClosedAndInvalidMedia() { return ReadyFailsWith(*this, 0x01); }

bool TAbstractDevice::WaitForTray(bool wantOpen, int timeOutSec) {
  auto& clock = Clock();
  const int64_t start = clock.NowMs();
  bool present = false, open = !wantOpen;
  if (wantOpen) {
    do {
      MessagePump().ProcessMessages();
      Ready(0);
      if (!GetMediaStatus(present, open)) break;
      if (open) break;
      clock.SleepMs(500);
    } while ((clock.NowMs() - start) / 1000 <= timeOutSec);
    if (!open) Beep(1000, 100);
    return open;
  }
  while (clock.NowMs() - start <= 900) {
    MessagePump().ProcessMessages();
    clock.SleepMs(100);
  }
  do {
    MessagePump().ProcessMessages();
    const bool ok = GetMediaStatus(present, open);
    if (ok && !open) return true;
    clock.SleepMs(100);
  } while (clock.NowMs() - start <= int64_t(timeOutSec) * 1000);
  return false;
}
