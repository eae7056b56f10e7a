#pragma once
// The SCSI pass-through transport: commands go as pass-through records on the
// drive's shared device handle (SG_IO on /dev/srN, or a virtual recorder).

#include <cstdint>
#include <string>

#include "drive/scsi/AbstractDevice.h"

struct STORAGE_HOTPLUG_INFO {
  uint32_t Size = 0;
  uint8_t MediaRemovable = 0;
  uint8_t MediaHotplug = 0;
  uint8_t DeviceHotplug = 0;
  uint8_t WriteCacheEnableOverride = 0;
};

class TSptiDevice : public TAbstractDevice {
 public:
  TSptiDevice(TAspi* parent, char dosLetter, int index);
  ~TSptiDevice() override;

  bool FastSendCommand(uint8_t* cdb, int timeOutMs, bool dirOut, void* data, uint32_t dataLen,
                       uint8_t* senseBuf) override;
  TAspi* GetParent() const override { return FAspi; }
  uint32_t GetUnitCode() const override;
  bool Refresh() override;
  // From the drive-letter table, so it is known before the handle opens.
  std::string DeviceIdentity() const override;

  // The device node or virtual drive folder behind the handle; empty when closed.
  std::string MountDevDeviceName() const;
  // No link names exist here.
  std::string MountDevSuggestedLinkName() const { return {}; }
  STORAGE_HOTPLUG_INFO HotplugInfo() const;

  // The pass-through time-out in seconds for a command time-out in ms.
  static uint32_t PassThroughTimeOut(int timeOutMs);

 private:
  TAspi* FAspi;
};
