#pragma once
// TMediaInfosHolder: the writer list of the writer selection dialogs. It connects the
// drive layer (the transport a machine-wide setting forces, else the automatic
// choice), evaluates the disc of every drive on a background thread, fills a combo box
// with a line per drive (and, when asked, one for writing an image file) and keeps the
// user's selection.
//
// Threads: the holder, its list, its combo box and its events belong to the thread
// that made it (the GUI thread). A scan only evaluates on its own thread; which entries
// come and go, their texts and their evaluations are published on the GUI thread when
// the scan ends, just before OnDeviceParsingDone. Device changes of the transport wait
// for the end of a scan. Destroying the holder stops a scan at the next drive and waits
// for it.

#include <QObject>
#include <QPointer>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "drive/media/MediaInfos.h"

class IMediaProject;
class QComboBox;
class TFenwixSettings;
class TMediaInfosTransport;

class TMediaInfosHolder : public QObject {
  Q_OBJECT

 public:
  using TNotifyEvent = std::function<void(TMediaInfosHolder* sender)>;

  // project and settings are not owned; transport is the drive layer to use (a new
  // one when none is given).
  explicit TMediaInfosHolder(IMediaProject* project, TFenwixSettings* settings = nullptr,
                             std::unique_ptr<TMediaInfosTransport> transport = nullptr);
  ~TMediaInfosHolder() override;

  TMediaInfosTransport& AccessLayer() { return *FAspi; }
  bool Initialized() const { return FInitialized; }
  bool DeviceParsing() const { return FScan.joinable(); }

  // Remembers the combo box, then scans first (refreshFirst) or fills it from the
  // present list. defaultDrive 0: the drive of the box's selected line, if any.
  void FillComboBox(QComboBox* combo, bool refreshFirst, char defaultDrive, bool addISOOutput);

  int Count() const { return int(FList.size()); }
  TMediaInfos* GetMediaInfos(int index) const { return FList.at(size_t(index)).get(); }
  // The project's writer alone selected, or the first entry without one; -1 when
  // there is no such entry.
  int GetDeviceIndex();
  void UnselectAllDevices();
  int SelectedCount() const;
  // Something is selected and every selected disc suits the project.
  bool WriteCanStart() const;
  // The entry whose selection changed last; none at first.
  TMediaInfos* Selected() const { return FSelected; }
  void SetSelected(TMediaInfos* entry) { FSelected = entry; }

  // Raised on this object's thread when a scan has ended.
  TNotifyEvent OnDeviceParsingDone;
  // A drive came or went (raised by the transport on this object's thread).
  void SetOnDeviceArrivalOrRemoval(TNotifyEvent handler);

 private:
  struct TScanItem;
  struct TScanResult;
  void Connect();
  bool ForceTransport();
  void StartScan();
  void RunScan(std::shared_ptr<TScanResult> result);
  // Queued by the scan thread as its last act. Called by name: the queued call then
  // carries no data of the thread's, and joining it orders all it wrote.
  Q_INVOKABLE void OnScanEnded();
  void FillFromList();
  TMediaInfos* FindByLetter(char letter) const;
  std::unique_ptr<TMediaInfos> NewEntry(TAbstractDevice* device);

  std::unique_ptr<TMediaInfosTransport> FAspi;
  IMediaProject* FProject;
  TFenwixSettings* FSettings;
  std::vector<std::unique_ptr<TMediaInfos>> FList;
  QPointer<QComboBox> FTargetCombo;
  char FDefaultDrive = 0;
  TMediaInfos* FSelected = nullptr;
  bool FInitialized = false;
  bool FAddISOOutput = false;
  TNotifyEvent FOnDeviceArrivalOrRemoval;
  std::atomic<bool> FStopScan{false};
  std::shared_ptr<TScanResult> FScanResult;
  std::thread FScan;
};
