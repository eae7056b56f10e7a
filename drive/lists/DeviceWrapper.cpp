#include "drive/lists/DeviceWrapper.h"

#include "drive/mmc/ProfileList.h"
#include "drive/read/ScsiDeviceStream.h"
#include "foundation/streams/QelIStream.h"
#include "foundation/streams/SkippedZonesStream.h"

const TGuid IDevice::IID = {
    {0x6E, 0x3A, 0x51, 0x0C, 0x94, 0x2B, 0x4F, 0x7D, 0xA1, 0x58, 0x3C, 0xE2, 0x09, 0x71, 0xB4, 0x5D}};

IDevice* TDeviceWrapper::Create(TAbstractDevice* device) { return new TDeviceWrapper(device); }

TDeviceWrapper::TDeviceWrapper(TAbstractDevice* device) : FDevice(device) { ++FDevice->RefCount; }

TDeviceWrapper::~TDeviceWrapper() { --FDevice->RefCount; }

uint32_t TDeviceWrapper::Release() {
  const uint32_t left = --FRefCount;
  if (left == 0) delete this;
  return left;
}

HRESULT TDeviceWrapper::QueryInterface(const TGuid& iid, void** object) {
  if (object == nullptr) return E_INVALIDARG;
  *object = nullptr;
  if (iid != IID) return E_NOINTERFACE;
  *object = static_cast<IDevice*>(this);
  AddRef();
  return S_OK;
}

uint16_t TDeviceWrapper::CurrentProfile() { return GetCurrentProfile(*FDevice); }

bool TDeviceWrapper::MediaProtectionStatus(uint8_t& protectionType, uint8_t& region) {
  return ::MediaProtectionStatus(*FDevice, protectionType, region);
}

HRESULT TDeviceWrapper::CreateStream(std::shared_ptr<IStream>* stream) {
  if (stream == nullptr) return E_INVALIDARG;
  stream->reset();
  auto zones = std::make_unique<TSkipped_zones_Stream>(std::make_unique<TSCSIDevice_Stream>(FDevice), TRange_Array{});
  *stream = TQelIStream::Create(std::move(zones));
  return S_OK;
}
