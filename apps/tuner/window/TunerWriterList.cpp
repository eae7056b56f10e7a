#include "apps/tuner/window/TunerWriterList.h"

#include "drive/lists/DeviceEnumeration.h"
#include "drive/scsi/AspiConnector.h"

std::vector<TTunerWriter> ListWriters() {
  std::vector<TTunerWriter> writers;
  TAspi aspi;
  if (!aspi.BestConnect()) return writers;
  std::vector<TDeviceListItem> items;
  BuildDeviceList(aspi, items, true, false);
  for (const TDeviceListItem& item : items) {
    const TAbstractDevice* device = aspi.GetDeviceByUnitCode(item.UnitCode);
    if (device && device->DosDevice() != 0) writers.push_back({QString::fromStdString(item.Text), device->DosDevice()});
  }
  return writers;
}
