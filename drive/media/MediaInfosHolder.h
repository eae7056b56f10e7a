#pragma once
// TMediaInfosHolder: the writer list of the writer selection dialogs. It connects the
// drive layer (the transport a machine-wide setting forces, else the automatic
// choice), evaluates the disc of every drive on a background thread, lists a line per
// drive (and, when asked, one for writing an image file) for a writer box to show and
// keeps the user's selection. It knows no widgets: the windows fill their boxes from
// the lines it publishes.
//
// Threads: the holder, its list and its events belong to the thread that made it (the
// GUI thread). A scan only evaluates on its own thread; which entries
// come and go, their texts and their evaluations are published on the GUI thread when
// the scan ends, just before OnDeviceParsingDone. Device changes of the transport wait
// for the end of a scan. Destroying the holder stops a scan at the next drive and waits
// for it.

#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "drive/media/MediaInfos.h"

class IMediaProject;
class TFenwixSettings;
class TMediaInfosTransport;

// One line of a writer box.
struct TWriterListLine {
  QString Text;
  char Letter = 0;     // the drive's letter; 0 for the image file and for a notice
  bool IsISO = false;  // the pseudo-writer that writes an image file
};

// What a writer box shows: a line per entry, or a single notice while the drives are
// checked or when there is none.
struct TWriterList {
  std::vector<TWriterListLine> Lines;
  int Current = 0;      // the line to select
  bool Enabled = true;  // whether the user may choose another line
};

class TMediaInfosHolder : public QObject {
  Q_OBJECT

 public:
  using TNotifyEvent = std::function<void(TMediaInfosHolder* sender)>;
  using TWriterListEvent = std::function<void(const TWriterList& list)>;

  // project and settings are not owned; transport is the drive layer to use (a new
  // one when none is given).
  explicit TMediaInfosHolder(IMediaProject* project, TFenwixSettings* settings = nullptr,
                             std::unique_ptr<TMediaInfosTransport> transport = nullptr);
  ~TMediaInfosHolder() override;

  TMediaInfosTransport& AccessLayer() { return *FAspi; }
  bool Initialized() const { return FInitialized; }
  bool DeviceParsing() const { return FScan.joinable(); }

  // Scans first (refreshFirst) or lists the present entries at once; OnWriterList
  // carries what to show. defaultDrive: the drive to select, 0 for the first line.
  void FillWriterList(bool refreshFirst, char defaultDrive, bool addISOOutput);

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

  // Raised on this object's thread with the lines to show: the notice when a scan
  // starts, the entries when it has ended (just before OnDeviceParsingDone) or at once
  // when no scan was asked for.
  TWriterListEvent OnWriterList;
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
  void PublishList();
  TMediaInfos* FindByLetter(char letter) const;
  std::unique_ptr<TMediaInfos> NewEntry(TAbstractDevice* device);

  std::unique_ptr<TMediaInfosTransport> FAspi;
  IMediaProject* FProject;
  TFenwixSettings* FSettings;
  std::vector<std::unique_ptr<TMediaInfos>> FList;
  char FDefaultDrive = 0;
  TMediaInfos* FSelected = nullptr;
  bool FInitialized = false;
  bool FAddISOOutput = false;
  TNotifyEvent FOnDeviceArrivalOrRemoval;
  std::atomic<bool> FStopScan{false};
  std::shared_ptr<TScanResult> FScanResult;
  std::thread FScan;
};
