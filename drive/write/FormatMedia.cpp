#include "drive/write/FormatMedia.h"

#include <optional>

#include "drive/mmc/DeviceSupportIdentifier.h"
#include "drive/mmc/FormatCapacities.h"
#include "drive/mmc/ProfileTables.h"
#include "drive/scsi/AbstractDevice.h"
#include "drive/scsi/MessagePump.h"
#include "drive/write/Write10.h"
#include "platform/clock/Clock.h"

namespace {

using fenwix::platform::Clock;

bool FormatInProgress(TAbstractDevice& dev) {
  uint8_t key = 0, asc = 0, ascq = 0;
  return dev.Request_Sense(key, asc, ascq) && key == 2 && asc == 0x04 && ascq == 0x04;
}

// The descriptor FORMAT UNIT sends for a profile; none when nothing is to be sent.
std::optional<TFormatDescriptor> DescriptorFor(TAbstractDevice* dev, uint16_t profile, bool quick, bool hdBurn) {
  TFormatDescriptor d;
  switch (profile) {
    case PROFILE_CDR:
    case PROFILE_CDRW:
      if (!hdBurn) return std::nullopt;
      d.type = quick ? 0x15 : 0x10;
      return d;
    case PROFILE_DVDRW_RESTRICTED:
    case PROFILE_DVDRW_SEQUENTIAL:
      d.type = quick ? 0x15 : 0x00;
      d.parameter = quick ? 16 : 2048;
      return d;
    case PROFILE_DVDPLUSRW: {
      d.blocks = 0xFFFFFFFF;
      d.type = quick ? 0x26 : 0x24;
      if (!quick) return d;
      TReadFormatCapacities list(dev);
      if (list.ReadPage())
        for (int i = 1; i < list.CapacityListLength(); ++i)
          if (list.FormatType(i) == 0x26) {
            d.blocks = list.NumberOfBlocks(i);
            break;
          }
      return d;
    }
    case 67: {
      d.blocks = 0xFFFFFFFF;
      d.type = 0x31;
      d.parameter = 2048;
      d.subtype = quick ? 0 : 2;
      TReadFormatCapacities list(dev);
      if (list.ReadPage()) {
        uint32_t most = 0;
        for (int i = 1; i < list.CapacityListLength(); ++i)
          if (list.NumberOfBlocks(i) > most) {
            most = list.NumberOfBlocks(i);
            d.blocks = most;
            d.type = list.FormatType(i);
            d.parameter = list.TypeDependentParameter(i);
          }
      }
      return d;
    }
    default: return std::nullopt;
  }
}

}  // namespace

std::array<uint8_t, 12> FormatParameterList(const TFormatDescriptor& d, bool hdBurn) {
  std::array<uint8_t, 12> list{};
  list[1] = hdBurn ? 0x02 : 0x82;  // format options valid (not with HD-BURN), immediate
  list[3] = 8;
  if (!hdBurn) {
    list[4] = uint8_t(d.blocks >> 24);
    list[5] = uint8_t(d.blocks >> 16);
    list[6] = uint8_t(d.blocks >> 8);
    list[7] = uint8_t(d.blocks);
  }
  list[8] = uint8_t(d.type * 4 + d.subtype);
  list[9] = uint8_t(d.parameter >> 16);
  list[10] = uint8_t(d.parameter >> 8);
  list[11] = uint8_t(d.parameter);
  return list;
}

TFormatMedia::TFormatMedia(TAbstractDevice* aDevice) : TLongOp(aDevice) {
  OpName = "Media formatting";
  PollIntervalMs = 1800;
}

bool TFormatMedia::StartFormat(uint16_t Profile) {
  if (InProgress()) return true;
  TAbstractDevice* dev = Device();
  if (!dev) return false;
  FProfile = Profile;
  if (FormatInProgress(*dev)) {
    Start();
    SetPollDelay(4000);
    return WaitForCompletion();
  }
  if ((Profile == PROFILE_CDR || Profile == PROFILE_CDRW) && !HdBurn) return true;
  const std::optional<TFormatDescriptor> d = DescriptorFor(dev, Profile, QuickOp, HdBurn);
  if (!d) return false;
  std::array<uint8_t, 2048> buffer{};
  const std::array<uint8_t, 12> list = FormatParameterList(*d, HdBurn);
  std::copy(list.begin(), list.end(), buffer.begin());
  // FORMAT UNIT: format data, format code 1; byte 2 bit 7 for HD-BURN.
  uint8_t cdb[16] = {0x04, 0x11, uint8_t(HdBurn ? 0x80 : 0)};
  LoadEstimate();
  Start();
  if (!dev->FastSendCommand(cdb, int(CompletionTimeOutMs), true, buffer.data(), uint32_t(list.size()), nullptr)) {
    Complete(false);
    for (int i = 0; i < 2; ++i) {
      Clock().SleepMs(50);
      dev->Ready(0);
    }
    return false;
  }
  SetPollDelay(4000);
  WaitForCompletion();
  return true;
}

void TFormatMedia::PollStep() {
  uint8_t sense[kSenseBufferSize] = {};
  if (Device()->Ready(0, sense)) {
    StoreDuration();
    Complete(true);
    return;
  }
  const uint8_t key = sense[2] & 0x0F, asc = sense[12], ascq = sense[13];
  if (key == 2 && asc == 0x04 && (ascq == 0x02 || ascq == 0x04 || ascq == 0x07 || ascq == 0x08)) {
    if (!TrackProgress(sense)) return;
    if (IsTimedOut()) {
      StopTimer();
      Clock().SleepMs(100);
      AbortFormat();
      Clock().SleepMs(1000);
      Complete(false);
    }
  } else if (IsTimedOut()) {
    Complete(false);
  }
}

void TFormatMedia::AbortFormat() {
  TAbstractDevice* dev = Device();
  if (!dev || !FormatInProgress(*dev)) return;
  const int timeOut = int(CompletionTimeOutMs);
  if (TDeviceSupportIdentifier(dev).StopLongOp()) {
    uint8_t close[16] = {0x5B, 0, 0x01};
    dev->FastSendCommand(close, timeOut, false, nullptr, 0, nullptr);
    return;
  }
  if (Write10(*dev, 0, 0, 0, nullptr, timeOut)) Beep(1000, 100);
  dev->SynchronizeCache();
  uint8_t stop[4] = {0, 0x90, 0, 0};  // format options valid, stop format
  uint8_t format[16] = {0x04, 0x11};
  dev->FastSendCommand(format, timeOut, true, stop, sizeof stop, nullptr);
}

bool TFormatMedia::IsUnFormatted() {
  if (!Device()) return false;
  TReadFormatCapacities list(Device());
  if (!list.ReadPage()) return true;
  return list.CurrentDescriptorType() == 1;
}

bool TFormatMedia::ReadyToFormat() { return IsUnFormatted() && Device()->Ready(0); }
