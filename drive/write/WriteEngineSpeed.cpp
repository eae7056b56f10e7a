// Write speeds: SET CD SPEED for CD, SET STREAMING (SET CD SPEED as fallback) for DVD,
// BD and HD DVD, and the speed the drive took, read back and logged.

#include <algorithm>
#include <cmath>

#include "drive/mmc/MediaIdentifier.h"
#include "drive/mmc/ModePage2A.h"
#include "drive/mmc/Performance.h"
#include "drive/scsi/AbstractDevice.h"
#include "drive/write/WriteEngine.h"

namespace {

// The largest value the 16-bit speed fields of SET CD SPEED hold, which the drive takes as its
// maximum; it doubles as the clamp for speeds that do not fit.
constexpr uint16_t kMaxSpeed = 0xFFFF;

// Rounded to the nearest, halves to even; 65535 in place of anything above.
uint16_t SpeedKBs(double kbs) { return uint16_t(std::min(std::nearbyint(kbs), double(kMaxSpeed))); }

// Falls back to the obsolete field when the newer one reads zero, so zero comes back only when
// both fields are empty.
uint16_t CurrentWriteSpeed(const TModePage2A& page) {
  return page.Current_Write_speed() != 0 ? page.Current_Write_speed() : page.Current_Write_speed_Obsolete();
}

// A failed query leaves speeds empty, so a caller can loop over it without testing read first. The
// drive's order is kept, because the DVD path later takes the first entry.
struct TSpeedDescriptors {
  bool read = false;
  std::vector<uint32_t> speeds;
};

TSpeedDescriptors WriteSpeeds(TAbstractDevice* dev) {
  TWriteSpeedPerformance perf(dev);
  perf.SetStartingLba(0);
  perf.SetMaxNumberOfDescriptors(50);
  TSpeedDescriptors out;
  out.read = perf.ReadPage();
  if (out.read)
    for (uint32_t i = 0; i < perf.AvailableDescriptorCount(); ++i) out.speeds.push_back(perf.WriteSpeed(int(i)));
  return out;
}

float FactorOf(e_media_type type, uint32_t kbs) {
  switch (type) {
    case MT_CD: return TMediaIdentifier::CdSpeedFactor(kbs);
    case MT_DVD: return TMediaIdentifier::DvdSpeedFactor(kbs);
    case MT_HDDVD: return TMediaIdentifier::HdDvdSpeedFactor(kbs);
    case MT_BD: return TMediaIdentifier::BdSpeedFactor(kbs);
    default: return 0;
  }
}

}  // namespace

// Keeps the write speed fixed and gives way on the rest: first the other rotation control, then
// the maximum read speed in place of Rs. The first command accepted ends the search; false means
// that all four were refused.
bool TWriteEngine::MMCSetWriteSpeed(uint16_t Ws, uint16_t Rs) {
  if (!FDevice) return false;
  const std::pair<uint8_t, uint16_t> tries[] = {{0, Rs}, {1, Rs}, {0, kMaxSpeed}, {1, kMaxSpeed}};
  for (const auto& [rotation, read] : tries) {
    // SET CD SPEED: byte 1 rotation control, bytes 2-3 read, 4-5 write speed.
    uint8_t cdb[16] = {0xBB, rotation, uint8_t(read >> 8), uint8_t(read), uint8_t(Ws >> 8), uint8_t(Ws)};
    if (FDevice->FastSendCommand(cdb, 360000, false, nullptr, 0, nullptr)) return true;
  }
  return false;
}

bool TWriteEngine::ApplyCdSpeedSetting() {
  if (!FDevice) return false;
  // Cleared first, so that a speed from an earlier call does not survive when neither page read
  // succeeds.
  CurWs = 0;
  uint16_t rs = kMaxSpeed, ws = 0;
  {
    TModePage2A page(FDevice);
    if (page.ReadPage()) {
      rs = page.Maximum_Read_speed_obsolete();
      ws = page.Maximum_Write_Speed_Obsolete();
      CurWs = CurrentWriteSpeed(page);
    }
  }
  // Descriptors can only raise the mode page's maximum. Those of 65535 or more are skipped, as
  // they would not narrow to 16 bits intact.
  for (uint32_t s : WriteSpeeds(FDevice).speeds)
    if (s < kMaxSpeed && s > ws) ws = uint16_t(s);
  // A user factor replaces the drive's maximum. With no reference speed, x16 gives 176.4 * 16 *
  // 1.05 = 2963.52, sent as 2964.
  if (UserFloatSpeed > 0) ws = SpeedKBs(double(ReferenceSpeed > 0 ? ReferenceSpeed : 176.4f) * UserFloatSpeed * 1.05);
  if (!MMCSetWriteSpeed(ws, rs)) {
    DoLog(LK_WARNING, "Writing speed has not been set.");
    return false;
  }
  {
    TModePage2A page(FDevice);
    // Read back after the set, since the drive may settle on another speed; if this read fails,
    // CurWs keeps the value read before the set.
    if (page.ReadPage()) CurWs = CurrentWriteSpeed(page);
  }
  // The request is shown as the user's factor: the 5% margin added to it would make
  // it fall between two whole factors.
  const int requested = UserFloatSpeed > 0 ? int(std::lround(UserFloatSpeed)) : int(FactorOf(MT_CD, ws));
  const int effective = int(FactorOf(MT_CD, uint32_t(CurWs)));
  if (CurWs == kMaxSpeed && ws == kMaxSpeed)
    DoLog(LK_INFO, "Max Writing speed requested and effective");
  else if (CurWs == kMaxSpeed)
    DoLog(LK_INFO, "Writing speed requested x%d, Max effective", {requested});
  else if (ws == kMaxSpeed)
    DoLog(LK_INFO, "Max Writing speed requested, effective %d", {effective});
  else
    DoLog(LK_INFO, "Writing speed requested x%d, effective x%d", {requested, effective});
  return true;
}

// An EndLba of zero or less asks for the end to be worked out here. SET CD SPEED is sent only
// after SET STREAMING has been refused with both rotation controls.
bool TWriteEngine::ApplyDVDSpeedSetting(int32_t EndLba) {
  if (!FDevice) return false;
  uint16_t rs = kMaxSpeed, w2a = kMaxSpeed;
  {
    TModePage2A page(FDevice);
    if (page.ReadPage()) {
      rs = page.Maximum_Read_speed_obsolete();
      w2a = page.Maximum_Write_Speed_Obsolete();
      CurWs = CurrentWriteSpeed(page);
    }
  }
  // Kept in 32 bits because fast BD speeds exceed 65535: x16 is 71928 kB/s. The clamp comes when
  // ws is formed.
  uint32_t wmax = 0;
  for (uint32_t s : WriteSpeeds(FDevice).speeds) wmax = std::max(wmax, s);
  if (wmax == 0) wmax = w2a;
  const int64_t planned = int64_t(FirstSectorIndex) + BlockCount;
  if (EndLba <= 0) {
    TGetPerformance perf(FDevice);
    perf.DataType = 0x10;
    perf.StartingLba = 0;
    // The larger of the two ends, so that the streaming range covers the whole planned write even
    // if the drive reports a shorter one.
    if (perf.ReadPage()) EndLba = int32_t(std::max<int64_t>(perf.EndLba(0), planned));
    if (EndLba == 0) EndLba = int32_t(planned);
  }
  uint16_t ws = uint16_t(std::min<uint32_t>(wmax, kMaxSpeed));
  if (UserFloatSpeed > 0) {
    const double ref =
        ReferenceSpeed > 0 ? ReferenceSpeed : (LastMediaType == MT_BD ? 4495.5 : GetMediaTypeRefSpeed(LastMediaType));
    // For example, x4 on BD without a reference speed gives 4 * 1.05 * 4495.5 = 18881.1, sent as
    // 18881.
    ws = SpeedKBs(double(UserFloatSpeed) * 1.05 * ref);
  }
  bool set = false;
  for (uint8_t rotation : {0, 1}) {
    TSetStreaming streaming(FDevice);
    streaming.SetWRC(rotation);
    streaming.SetStartLba(0);
    streaming.SetEndLba(uint32_t(EndLba));
    streaming.SetReadSize(rs);
    // Sizes are kilobytes per this many milliseconds, so 1000 lets rs and ws pass as plain kB/s.
    streaming.SetReadTime(1000);
    streaming.SetWriteSize(ws);
    streaming.SetWriteTime(1000);
    if ((set = streaming.WritePage())) break;
  }
  if (!set && !MMCSetWriteSpeed(ws, rs)) {
    DoLog(LK_WARNING, "Writing speed has not been set.");
    return false;
  }
  // Here the maximum stands for "not reported": a page that fails or reads zero leaves it in
  // place, and the descriptors are then asked instead.
  CurWs = kMaxSpeed;
  {
    TModePage2A page(FDevice);
    if (page.ReadPage() && CurrentWriteSpeed(page) != 0) CurWs = CurrentWriteSpeed(page);
  }
  if (CurWs == kMaxSpeed) {
    const TSpeedDescriptors again = WriteSpeeds(FDevice);
    if (!again.speeds.empty()) CurWs = std::min<int32_t>(CurWs, int32_t(again.speeds.front()));
  }
  // Holds the result to the drive's own top speed, so an unreported speed is logged as maximum
  // only when wmax itself reaches 65535.
  CurWs = std::min<int32_t>(CurWs, int32_t(wmax));
  const double requested = FactorOf(LastMediaType, ws), effective = FactorOf(LastMediaType, uint32_t(CurWs));
  if (CurWs == kMaxSpeed && ws == kMaxSpeed)
    DoLog(LK_INFO, "Max Writing speed requested and effective");
  else if (CurWs == kMaxSpeed)
    DoLog(LK_INFO, "Writing speed requested x%.1f, Max effective", {requested});
  else if (ws == kMaxSpeed)
    DoLog(LK_INFO, "Max Writing speed requested, effective %.1f", {effective});
  else
    DoLog(LK_INFO, "Writing speed requested x%.1f, effective x%.1f", {requested, effective});
  return true;
}
