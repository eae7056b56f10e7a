#include "drive/lists/DeviceEnumeration.h"

#include "drive/mmc/DeviceSupportIdentifier.h"

namespace {

// Gives the enumeration's reference back however the callback leaves.
struct TReleaseOnExit {
  IDevice* device;
  ~TReleaseOnExit() { device->Release(); }
};

}  // namespace

void BuildDeviceList(TAspi& aspi, std::vector<TDeviceListItem>& list, bool onlyWriters, bool hideBusyStatus,
                     const TDeviceStringProc& stringProc) {
  list.clear();
  for (int i = 0; i < aspi.DeviceCount(); ++i) {
    TAbstractDevice* d = aspi.GetDevice(i);
    if (!d->Online()) continue;
    std::string text = d->UnitString(true);
    const TDeviceExclusiveUseState state = d->ExclusiveUseState();
    if (onlyWriters) {
      if (state == DEU_EXTERNALLY_OWNED) {
        // Held elsewhere: asking it what it writes would disturb its owner.
        if (!hideBusyStatus) text += " [Used by " + d->ExclusiveUseOwner() + "]";
      } else if (!TDeviceSupportIdentifier(d).IsWriter()) {
        continue;
      }
    } else if (!hideBusyStatus) {
      if (state == DEU_EXTERNALLY_OWNED)
        text += " [Used by " + d->ExclusiveUseOwner() + "]";
      else if (state == DEU_INTERNALLY_OWNED)
        text += " [Exclusive use]";
    }
    if (stringProc) stringProc(d, text);
    list.push_back({text, d->UnitCode()});
  }
}

void GetWriterList(TAspi& aspi, std::vector<TWriterListItem>& list, bool abstractDevAsObject) {
  std::vector<TWriterListItem> writers;
  for (int i = 0; i < aspi.DeviceCount(); ++i) {
    TAbstractDevice* d = aspi.GetDevice(i);
    // An offline drive cannot be asked: it counts as it answered when last online.
    if (d->Online()) d->SetKnownWriter(TDeviceSupportIdentifier(d).IsWriter());
    if (!d->KnownWriter()) continue;
    TWriterListItem item{d->UnitString(true), uint32_t(static_cast<unsigned char>(d->DosDevice()))};
    if (abstractDevAsObject) item.Object = d;
    writers.push_back(std::move(item));
  }
  list = std::move(writers);
}

void Enum_Devices(TAspi& aspi, const TDeviceEnumeration& enumerator) {
  if (!enumerator) return;
  for (int i = 0; i < aspi.DeviceCount(); ++i) {
    TAbstractDevice* d = aspi.GetDevice(i);
    const TDeviceSupportIdentifier caps(d);
    const TReleaseOnExit wrapper{TDeviceWrapper::Create(d)};
    bool stop = false;
    enumerator(wrapper.device, caps.ReadCDROM(), caps.ReadDVDROM(), caps.ReadBD(), caps.WriteCDR(), caps.WriteDVDR(),
               caps.WriteBDR(), stop);
    if (stop) break;
  }
}

int GetDeviceListIndex(const std::vector<TDeviceListItem>& list, const TAbstractDevice* device) {
  if (device == nullptr) return -1;
  int found = -1;
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].UnitCode == device->UnitCode()) found = int(i);
  return found;
}
