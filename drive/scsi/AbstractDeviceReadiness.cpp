// Readiness tests and waits of TAbstractDevice (TEST UNIT READY, 00) and the tray waits.
#include <functional>

#include "drive/scsi/AbstractDevice.h"
#include "drive/scsi/MessagePump.h"
#include "platform/clock/Clock.h"

using fenwix::platform::Clock;

namespace {

constexpr int kTestUnitReadyTimeOutMs = 20000;

bool StillBecomingReady(uint32_t dwSense) {
  if (dwSense == 0x062800) return true;
  return (dwSense & 0xFFFF00) == 0x020400 &&
         ((dwSense & 0xFF) == 0x01 || ((dwSense & 0xFF) >= 0x04 && (dwSense & 0xFF) <= 0x08));
}

// TEST UNIT READY polled every 100 ms while keepWaiting(sense) holds, pumping events,
// for at most timeOutSec seconds.
bool PollReady(TAbstractDevice& d, int timeOutSec, uint8_t* sb, const std::function<bool(uint32_t)>& keepWaiting) {
  auto once = [&] {
    uint8_t cdb[16] = {0x00};
    return d.FastSendCommand(cdb, kTestUnitReadyTimeOutMs, false, nullptr, 0, sb);
  };
  bool ok = once();
  if (timeOutSec < 1) return ok;
  const int64_t start = Clock().NowMs();
  while (!ok && keepWaiting(d.DwSense())) {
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
  return PollReady(*this, timeOutSec, sb, [](uint32_t) { return true; });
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
    const bool inProgress = FSensekey == 0x02 && FAsc == 0x04 && FAscQ <= 0x08;
    if (!inProgress || Clock().NowMs() - start >= timeOutMs) return false;
    Clock().SleepMs(25);
  }
}

TReadyStatus TAbstractDevice::ReadyStatus(TDevBusyStatus& devStatus) {
  devStatus = DEV_NOT_BUSY;
  if (Ready(0)) return READYSTATUS_READY;
  switch (DwSense()) {
    case 0x020401: devStatus = DEV_PARSING_MEDIA; return READYSTATUS_CHANGING;
    case 0x020404: devStatus = DEV_FORMATTING; return READYSTATUS_CHANGING;
    case 0x020405: devStatus = DEV_REBUILDING; return READYSTATUS_CHANGING;
    case 0x020406: devStatus = DEV_RECALCULATING; return READYSTATUS_CHANGING;
    case 0x020407: devStatus = DEV_OP_IN_PROGRESS; return READYSTATUS_CHANGING;
    case 0x020408: devStatus = DEV_LONG_WRITING; return READYSTATUS_CHANGING;
    case 0x062800: devStatus = DEV_MEDIA_CHANGED; return READYSTATUS_CHANGING;
    case 0x023000:
    case 0x023001:
    case 0x023002: return READYSTATUS_BADMEDIA;
    case 0x023A00:
    case 0x023A01: return READYSTATUS_NOMEDIA;
    case 0x023A02: return READYSTATUS_TRAYOPEN;
    case 0x040900:
    case 0x040901:
    case 0x040902:
    case 0x040903:
    case 0x040904:
    case 0x062900: return READYSTATUS_HWFAIL;
    default: return READYSTATUS_NOTREADY;
  }
}

std::string TAbstractDevice::DetailedReadyStatusAsString() {
  if (Ready(0)) return "Media ready to use";
  switch (DwSense()) {
    case 0x020401: return "Retrieving media information... Please wait while media become ready";
    case 0x020404: return "Media not ready : Format in progress";
    case 0x020405: return "Media not ready : Rebuild in progress";
    case 0x020406: return "Media not ready : Recalculation in progress";
    case 0x020407: return "Media not ready : Operation in progress";
    case 0x020408: return "Media not ready : Long write in progress";
    case 0x023000: return "Cannot read media : Incompatible medium installed";
    case 0x023001: return "Cannot read media : Unknown format";
    case 0x023002: return "Cannot read media : Incompatible format";
    case 0x023A00:
    case 0x023A01: return "Drive not ready, no media detected. Verify if your device tray is closed.";
    case 0x023A02: return "Media not ready, device tray opened Please close the tray before retry";
    case 0x040900: return "Hardware problem : Track following failure";
    case 0x040901: return "Hardware problem : Tracking servo failure";
    case 0x040902: return "Hardware problem : Focus servo failure";
    case 0x040903: return "Hardware problem : Spindle servo failure";
    case 0x040904: return "Hardware problem : Head selection fault";
    case 0x062800: return "Not ready to ready change, medium may have changed";
    case 0x062900: return "Hardware problem : Bus reset occured or read time out";
    default: return "Unknown ready status";
  }
}

namespace {

bool ReadyFailsWith(TAbstractDevice& d, uint8_t ascq) {
  uint8_t sb[kSenseBufferSize] = {};
  return !d.Ready(0, sb) && d.SenseKey() == 0x02 && d.Asc() == 0x3A && d.AscQ() == ascq;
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
