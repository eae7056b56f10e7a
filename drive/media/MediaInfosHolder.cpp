// The writer list: its transport, selection and the lines a writer box shows. The scan is in
// MediaInfosHolderScan.cpp.

#include "drive/media/MediaInfosHolder.h"

#include <cctype>

#include "drive/media/MediaInfosTransport.h"
#include "drive/media/MediaProject.h"
#include "drive/media/MediaTexts.h"
#include "foundation/log/Log.h"
#include "foundation/settings/QelProduct.h"
#include "platform/registry/Registry.h"

using media_texts::L;

namespace {

// The suite's versioned key: the running program's, else the product table's first.
QString VersionedKey() {
  const TQelProduct* product = GetRunningProduct();
  if (product == nullptr && ProductTable().size() > 1) product = &ProductTable()[1];
  return product != nullptr ? GetProductRegistryPath(*product, false, false) : QString();
}

bool SameLetter(char a, char b) {
  return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
}

}  // namespace

TMediaInfosHolder::TMediaInfosHolder(IMediaProject* project, TFenwixSettings* settings,
                                     std::unique_ptr<TMediaInfosTransport> transport)
    : FAspi(transport ? std::move(transport) : std::make_unique<TMediaInfosTransport>()),
      FProject(project),
      FSettings(settings) {
  Connect();
}

TMediaInfosHolder::~TMediaInfosHolder() {
  FStopScan = true;
  if (FScan.joinable()) FScan.join();
  // Entries a stopped scan made go before the drives they name.
  FScanResult.reset();
  FSelected = nullptr;
  FList.clear();
  FAspi.reset();
}

bool TMediaInfosHolder::ForceTransport() {
  struct TForced {
    const char* value;
    SCSI_INTERFACE_TYPE type;
    const char* forcing;
    const char* failed;
  };
  static constexpr TForced kForced[] = {
      {"ASPIMode", SIT_AspiDll, "Force using ASPI interface to access drives",
       "Impossible to connect to ASPI interface. Can't continue"},
      {"SPTIMode", SIT_Spti, "Force using SPTI interface to access drives",
       "Impossible to connect to SPTI interface. Can't continue"},
      {"PCMode", SIT_Korvane, "Force using Korvane driver interface to access drives",
       "Impossible to connect to korvane interface. Can't continue"},
  };
  fenwix::platform::Registry reg(fenwix::platform::HKEY_LOCAL_MACHINE);
  try {
    if (!reg.OpenKeyReadOnly(VersionedKey())) return false;
    for (const TForced& f : kForced) {
      const QString name = QString::fromLatin1(f.value);
      if (!reg.ValueExists(name) || !reg.ReadBool(name)) continue;
      AddToLogFrom(this, LK_INFO, QString::fromLatin1(f.forcing));
      FAspi->Setcnx_interface(f.type);
      const bool connected = FAspi->Connect();
      if (!connected) AddToLogFrom(this, LK_CRITICAL, QString::fromLatin1(f.failed));
      return connected;
    }
  } catch (const fenwix::platform::ERegistryException&) {
    // An unreadable value forces nothing.
  }
  return false;
}

void TMediaInfosHolder::Connect() {
  FInitialized = false;
  FSelected = nullptr;
  // A forced transport that fails still leaves the automatic choice.
  if (ForceTransport() || FAspi->Connected() || FAspi->BestConnect()) {
    FInitialized = true;
  } else {
    AddToLogFrom(this, LK_CRITICAL, QStringLiteral("Impossible to connect to korvane interface. Can't continue"));
  }
}

void TMediaInfosHolder::SetOnDeviceArrivalOrRemoval(TNotifyEvent handler) {
  FOnDeviceArrivalOrRemoval = std::move(handler);
  if (!FOnDeviceArrivalOrRemoval) {
    FAspi->OnDeviceArrivalOrRemoval = nullptr;
    return;
  }
  FAspi->OnDeviceArrivalOrRemoval = [this](TAspi*) {
    if (FOnDeviceArrivalOrRemoval) FOnDeviceArrivalOrRemoval(this);
  };
}

void TMediaInfosHolder::FillWriterList(bool refreshFirst, char defaultDrive, bool addISOOutput) {
  FAddISOOutput = addISOOutput;
  FDefaultDrive = defaultDrive;
  if (refreshFirst)
    StartScan();
  else
    PublishList();
}

void TMediaInfosHolder::PublishList() {
  if (!OnWriterList) return;
  const int kind = FProject != nullptr ? FProject->ProjectMode() : 0;
  TWriterList list;
  if (FList.empty()) {
    list.Lines.push_back({L("No writer found on your computer")});
    OnWriterList(list);
    return;
  }
  // An ISO image creation has its one line; a multisession project keeps its writer.
  const bool isoOnly = kind == 5;
  list.Enabled = !isoOnly && kind != 7;
  int chosen = -1;
  for (const auto& entry : FList) {
    list.Lines.push_back({entry->Text(), entry->Letter(), entry->IsISO()});
    if (isoOnly) break;
    if (chosen < 0 && FDefaultDrive != 0 && !entry->IsISO() && SameLetter(entry->Letter(), FDefaultDrive))
      chosen = int(list.Lines.size()) - 1;
  }
  list.Current = chosen >= 0 ? chosen : 0;
  OnWriterList(list);
}

TMediaInfos* TMediaInfosHolder::FindByLetter(char letter) const {
  for (const auto& entry : FList)
    if (!entry->IsISO() && SameLetter(entry->Letter(), letter)) return entry.get();
  return nullptr;
}

int TMediaInfosHolder::GetDeviceIndex() {
  const char writer = FProject != nullptr ? FProject->DefaultWriter() : char(0);
  if (writer != 0) {
    for (size_t i = 0; i < FList.size(); ++i) {
      if (FList[i]->IsISO() || !SameLetter(FList[i]->Letter(), writer)) continue;
      UnselectAllDevices();
      FList[i]->SetSelected(true);
      return int(i);
    }
    return -1;
  }
  if (FList.empty()) return -1;
  FList.front()->SetSelected(true);
  return 0;
}

void TMediaInfosHolder::UnselectAllDevices() {
  for (const auto& entry : FList) entry->SetSelected(false);
}

int TMediaInfosHolder::SelectedCount() const {
  int count = 0;
  for (const auto& entry : FList)
    if (entry->Selected()) ++count;
  return count;
}

bool TMediaInfosHolder::WriteCanStart() const {
  if (SelectedCount() == 0) return false;
  for (const auto& entry : FList)
    if (entry->Selected() && !entry->MediaInsertedDetails().Suitable()) return false;
  return true;
}
