#include "drive/media/MediaInfos.h"

#include "drive/media/MediaInfosHolder.h"
#include "drive/scsi/AbstractDevice.h"
#include "image/tree/ImageTree.h"

TMediaInfos::TMediaInfos(TMediaInfosHolder* holder, TAbstractDevice* device, TFenwixSettings* settings)
    : FParent(holder),
      FDevice(device),
      FPreviousSessions(std::make_unique<TImageTree>()),
      FDetails(std::make_unique<TMediaInsertedDetails>(device, *FPreviousSessions, settings)) {}

TMediaInfos::~TMediaInfos() {
  FDetails.reset();
  if (FDevice != nullptr) FDevice->EnableAutorun();
}

char TMediaInfos::Letter() const { return FDevice != nullptr ? FDevice->DosDevice() : char(0); }

void TMediaInfos::SetSelected(bool value) {
  FSelected = value;
  if (FParent != nullptr) FParent->SetSelected(this);
}
