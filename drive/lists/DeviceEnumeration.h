#pragma once
// The drive list's drives offered with what they can write: texts for a selection
// box, the writer list, and an enumeration handing each drive to a callback as an
// IDevice. The abilities come from a TDeviceSupportIdentifier made for the drive when
// it is asked (not kept), so a drive that no longer answers is no writer.

#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "drive/lists/DeviceWrapper.h"
#include "drive/scsi/AspiConnector.h"

struct TDeviceListItem {
  std::string Text;
  uint32_t UnitCode = 0;
};

// The drive and its text, which it may change.
using TDeviceStringProc = std::function<void(TAbstractDevice* device, std::string& text)>;

// Without onlyWriters every online drive, with " [Used by …]" or " [Exclusive use]"
// unless hideBusyStatus; with it, online drives held by another program (not probed)
// and online writers.
void BuildDeviceList(TAspi& aspi, std::vector<TDeviceListItem>& list, bool onlyWriters, bool hideBusyStatus,
                     const TDeviceStringProc& stringProc = {});

struct TWriterListItem {
  std::string Text;
  // The drive, or its letter as a number.
  std::variant<TAbstractDevice*, uint32_t> Object;
};

// Every writer, online or not (a drive that does not answer shows no abilities).
void GetWriterList(TAspi& aspi, std::vector<TWriterListItem>& list, bool abstractDevAsObject);

// Called per drive with its abilities; setting stop ends the enumeration.
using TDeviceEnumeration = std::function<void(IDevice* device, bool readCd, bool readDvd, bool readBd, bool writeCdR,
                                              bool writeDvdR, bool writeBdR, bool& stop)>;
void Enum_Devices(TAspi& aspi, const TDeviceEnumeration& enumerator);

// The last item whose object is the drive's unit code; -1 when none.
int GetDeviceListIndex(const std::vector<TDeviceListItem>& list, const TAbstractDevice* device);
