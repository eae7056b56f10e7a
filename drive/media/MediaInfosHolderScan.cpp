// The background scan of the writer list. The GUI thread decides what is scanned and
// makes the new entries; the scan thread only names and evaluates them; the GUI
// thread then changes the list, publishes the evaluations and the lines to show.

#include <algorithm>
#include <cctype>
#include <exception>

#include "drive/media/MediaInfosHolder.h"
#include "drive/media/MediaInfosTransport.h"
#include "drive/media/MediaProject.h"
#include "drive/media/MediaTexts.h"
#include "foundation/log/Log.h"

using media_texts::L;

namespace {

QString Trimmed(const std::string& text) { return QString::fromStdString(text).trimmed(); }

// The line of a drive in the list.
QString EntryText(TAbstractDevice& device) {
  const QString vendor = Trimmed(device.VendorID()), product = Trimmed(device.ProductID());
  const QString revision = QString::fromStdString(device.ProductRev());
  const char letter = device.DosDevice();
  QString text;
  if (letter == 0)
    text = vendor + u' ' + product + u' ' + revision;
  else if (vendor.isEmpty() && product.isEmpty())
    text = L("Device in use") + QStringLiteral(" [") + letter + QStringLiteral(":]");
  else
    text = QStringLiteral("[") + letter + QStringLiteral(":] ") + vendor + u' ' + product + u' ' + revision;
  if (device.GetExclusiveUseState() == DEU_EXTERNALLY_OWNED)
    text += QStringLiteral(" [") + L("Used by") + u' ' + QString::fromStdString(device.GetExclusiveUseOwner()) + u']';
  return text;
}

}  // namespace

struct TMediaInfosHolder::TScanItem {
  TMediaInfos* entry = nullptr;
  std::unique_ptr<TMediaInfos> created;  // a new entry, added when the scan ends
};

struct TMediaInfosHolder::TScanResult {
  int kind = 0;
  bool isoOnly = false;
  std::vector<TScanItem> items;  // the pseudo-writer first when it is scanned
  std::vector<char> letters;     // the drives the transport listed
};

std::unique_ptr<TMediaInfos> TMediaInfosHolder::NewEntry(TAbstractDevice* device) {
  return std::make_unique<TMediaInfos>(this, device, FSettings);
}

void TMediaInfosHolder::StartScan() {
  if (DeviceParsing()) return;
  auto result = std::make_shared<TScanResult>();
  result->kind = FProject != nullptr ? FProject->ProjectMode() : 0;
  result->isoOnly = result->kind == 5;
  auto scanIso = [&] {
    TScanItem item;
    auto found = std::find_if(FList.begin(), FList.end(), [](const auto& e) { return e->IsISO(); });
    if (found != FList.end()) {
      item.entry = found->get();
    } else {
      item.created = NewEntry(nullptr);
      item.created->SetText(L("ISO Image creation"));
      item.entry = item.created.get();
    }
    result->items.push_back(std::move(item));
  };
  if (result->isoOnly) {
    scanIso();
  } else {
    if (FAddISOOutput) scanIso();
    for (int i = 0; i < FAspi->DeviceCount(); ++i) {
      TAbstractDevice* device = FAspi->GetDevice(i);
      if (!device->Online()) continue;
      result->letters.push_back(device->DosDevice());
      TScanItem item;
      item.entry = FindByLetter(device->DosDevice());
      if (item.entry == nullptr) {
        item.created = NewEntry(device);
        item.entry = item.created.get();
      }
      result->items.push_back(std::move(item));
    }
  }
  FAspi->HoldDeviceChanges();
  FStopScan = false;
  FScanResult = result;
  FScan = std::thread([this, result] { RunScan(result); });
  // Raised with the scan running, so that a handler asking for another scan waits for it;
  // its end is queued to this thread and comes after.
  if (!result->isoOnly && OnWriterList) OnWriterList({{{L("Checking writers, please wait...")}}, 0, false});
}

void TMediaInfosHolder::RunScan(std::shared_ptr<TScanResult> result) {
  try {
    for (TScanItem& item : result->items) {
      if (FStopScan) return;
      if (item.created && item.created->Device() != nullptr) item.created->SetText(EntryText(*item.created->Device()));
      item.entry->MediaInsertedDetails().Evaluate(result->kind);
    }
  } catch (const std::exception& e) {
    // The scan ends as any other; what was evaluated so far is shown.
    AddToLogFmt(LK_ERROR, QStringLiteral("The drive scan stopped: %s"), {QString::fromUtf8(e.what())});
  }
  QMetaObject::invokeMethod(this, "OnScanEnded", Qt::QueuedConnection);
}

void TMediaInfosHolder::OnScanEnded() {
  FScan.join();
  const std::shared_ptr<TScanResult> result = std::move(FScanResult);
  auto keep = [&](const TMediaInfos& entry) {
    if (result->isoOnly) return entry.IsISO();
    if (entry.IsISO()) return FAddISOOutput;
    return std::find_if(result->letters.begin(), result->letters.end(), [&](char l) {
             return std::toupper(static_cast<unsigned char>(l)) ==
                    std::toupper(static_cast<unsigned char>(entry.Letter()));
           }) != result->letters.end();
  };
  for (auto it = FList.end(); it != FList.begin();) {
    --it;
    if (keep(**it)) continue;
    if (FSelected == it->get()) FSelected = nullptr;
    it = FList.erase(it);
  }
  for (TScanItem& item : result->items) {
    if (!item.created) continue;
    // The pseudo-writer leads the list, as it was added first.
    if (item.created->IsISO())
      FList.insert(FList.begin(), std::move(item.created));
    else
      FList.push_back(std::move(item.created));
  }
  for (const auto& entry : FList) entry->MediaInsertedDetails().Publish();
  PublishList();
  if (OnDeviceParsingDone) OnDeviceParsingDone(this);
  // A drive that came or went meanwhile is reported now, with the scan over (or at the
  // end of the scan the handler started).
  if (!DeviceParsing()) FAspi->ReleaseDeviceChanges();
}
