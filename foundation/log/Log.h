#pragma once
// The process's log: lines with a kind, a time and two texts (as written and
// translated), kept in memory for display and handed to the log's files. At most one
// log exists per process; shared code logs through the free AddToLog helpers, which
// do nothing in a process without one.
//
// Threads: any thread may add lines. OnLogAdded handlers run on the main thread (the
// application object's thread), queued and in order; the adding thread never waits
// for them, so a worker that logs while the main thread waits for it cannot block.
// Without an application object they run in the adding thread.

#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "foundation/log/ExceptionRecord.h"
#include "foundation/log/LogEvents.h"
#include "foundation/log/LogFile.h"
#include "foundation/log/LogKinds.h"
#include "foundation/log/LogRecord.h"
#include "foundation/system/Format.h"
#include "platform/ipc/UniqueFd.h"

class QSocketNotifier;

class TCustomLog;

// A crash log of an earlier process was found.
using TLogCrashFilePresentEvent =
    std::function<void(TCustomLog* Sender, const QString& LogfileName, TLogFile& Logfile)>;

// The log's records behind their lock. Display code holds a TLocked while it reads.
class TLogEventList {
 public:
  class TLocked {
   public:
    explicit TLocked(const TLogEventList& list) : lock_(list.lock_), records_(list.records_) {}
    std::deque<TLogRecord>::const_iterator begin() const { return records_.begin(); }
    std::deque<TLogRecord>::const_iterator end() const { return records_.end(); }
    size_t size() const { return records_.size(); }
    const TLogRecord& operator[](size_t i) const { return records_[i]; }

   private:
    std::unique_lock<std::mutex> lock_;
    const std::deque<TLogRecord>& records_;
  };
  TLocked LockList() const { return TLocked(*this); }

 private:
  friend class TCustomLog;
  mutable std::mutex lock_;
  std::deque<TLogRecord> records_;
};

class TCustomLog : public QObject {
 public:
  // The records kept in memory, for the log view: the newest kMaxRecords. Once
  // kDropChunk more have come, the oldest go, each file first keeping them for its
  // block (a file whose "save if contains" is not met yet does not get them).
  static constexpr size_t kMaxRecords = 10000;
  static constexpr size_t kDropChunk = 1000;

  // Raises EQelError "Log component can be only added once per application" when the
  // process has a log already. Makes the default files "main" and "crash".
  TCustomLog();
  // Stops the log, closes its files and unregisters it; the free helpers then do nothing.
  ~TCustomLog() override;
  TCustomLog(const TCustomLog&) = delete;
  TCustomLog& operator=(const TCustomLog&) = delete;

  // The process's log; null when it has none.
  static TCustomLog* Instance();

  void Start();
  void Stop();
  bool Started() const { return FStarted.load(); }
  // Frees every record; ids and the kinds received are kept.
  void Clear();
  // Writes the files whose trigger fires; the number written.
  int SaveLog();

  void AddLog(QObject* Sender, TLog_Kind Kind, const QString& Text);
  void AddLog(TLog_Kind Kind, const QString& Text) { AddLog(nullptr, Kind, Text); }
  void AddLog(QObject* Sender, TLog_Kind Kind, const QString& Pattern, std::span<const TFormatArg> Params);
  void AddLog(TLog_Kind Kind, const QString& Pattern, std::span<const TFormatArg> Params) {
    AddLog(nullptr, Kind, Pattern, Params);
  }
  void AddLog(TLog_Kind Kind, const QString& Pattern, std::initializer_list<TFormatArg> Params) {
    AddLog(nullptr, Kind, Pattern, std::span<const TFormatArg>(Params.begin(), Params.size()));
  }
  void AddLogComposed(QObject* Sender, TLog_Kind Kind, const QString& Text, const QStringList& Values);
  void AddLogComposed(TLog_Kind Kind, const QString& Text, const QStringList& Values) {
    AddLogComposed(nullptr, Kind, Text, Values);
  }
  // A line as a log file holds it (another run's), added with its own time and kind and
  // without a translation; a line of another form is added as information.
  void AddEarlierLine(const QString& Line);
  // "[x] %s" or "[ ] %s"; added whether or not the log is started or the kind accepted.
  void AddBoolean(QObject* Sender, const QString& Text, bool Value, TLog_Kind Kind);
  void AddBoolean(const QString& Text, bool Value, TLog_Kind Kind) { AddBoolean(nullptr, Text, Value, Kind); }

  // Report lines.
  void AddBasicInfo(TLog_Kind Kind);
  // One line per parameter of the process; with HideKey a parameter holding "key" or
  // "pass" (any case) is left out, and so is the value that follows such a switch.
  void AddCommandLine(bool HideKey, TLog_Kind Kind);
  void AddMemory(TLog_Kind Kind);
  // The calling thread's last system error (errno), when there is one.
  void AddWinError();
  void AddException(const std::exception& E);
  void AddException(const TExceptionRecord& P);

  const TLogEventList& LogEvents() const { return FLogEvents; }
  TLog_Kinds LogContent() const;
  QString LastLogEntry() const;

  // The files, in order; configure them before Start.
  const std::vector<std::unique_ptr<TLogFile>>& Files() const { return FFiles; }
  TLogFile& File(size_t index) { return *FFiles.at(index); }
  TLogFile& AddFile();
  // Replaces the files by copies of the given ones' settings.
  void SetFiles(const std::vector<const TLogFile*>& files);

  TLog_Kinds Accept_kinds() const { return TLog_Kinds::FromBits(FAccept_kinds.load()); }
  void SetAccept_kinds(TLog_Kinds kinds) { FAccept_kinds.store(kinds.Bits()); }
  bool Thread_Translation_Requests() const { return FThread_Translation_Requests.load(); }
  void SetThread_Translation_Requests(bool value) { FThread_Translation_Requests.store(value); }
  bool ThreadSave() const;
  void SetThreadSave(bool value);

  void SetOnTranslationRequest(TLogTranslationEvent handler);
  void SetOnLogAdded(TLogAddedEvent handler);
  bool HasOnLogAdded() const;
  void SetOnCrashFilePresent(TLogCrashFilePresentEvent handler);

 private:
  friend class TLogFile;

  QString DoGetTranslation(TLog_Kind Kind, const QString& Text);
  // When: the line's time, now when invalid.
  void AddRecord(QObject* Sender, TLog_Kind Kind, const QString& Unlocalised, const QString& Localised,
                 const QDateTime& When = {});
  void DoLogAdded(const TLogRecord& record, bool notify, bool queued);
  void DeliverPending();
  void RunLogAdded(const TLogRecord& record);
  void AddSessionLine(const QString& words);
  // The files take the records beyond kMaxRecords, then the list lets them go.
  void DropOldest();
  void SaveThreadLoop();
  void RunTranslations();
  // Has the main thread run DeliverPending and RunTranslations soon.
  void WakeMainThread();

  // For the files: the ids given so far and the kinds received.
  uint32_t CurrentId() const { return FCurrent_ID.load(); }
  // Copies of the records after afterId and up to throughId whose kind is in kinds, in
  // list order, and the last id given when they were taken.
  std::vector<TLogRecord> Snapshot(TLog_Kinds kinds, uint32_t afterId, uint32_t& currentId,
                                   uint32_t throughId = UINT32_MAX) const;
  std::mutex& SaveLock() { return FLogSaveLock; }

  TLogEventList FLogEvents;
  std::atomic<uint16_t> FLogContent{0};
  QString FLastLogEntry;  // under the list lock
  std::atomic<uint32_t> FCurrent_ID{0};
  std::atomic<uint16_t> FAccept_kinds{4095};
  std::atomic<bool> FThread_Translation_Requests{true};
  std::atomic<bool> FStarted{false};
  std::atomic<bool> FNeed_Unloc{false};
  bool FCrashChecked = false;
  std::vector<std::unique_ptr<TLogFile>> FFiles;
  std::mutex FLogSaveLock;

  mutable std::mutex FHandlersLock;
  TLogTranslationEvent FOnTranslationRequest;
  std::atomic<bool> FHasTranslation{false};  // mirrors FOnTranslationRequest
  TLogAddedEvent FOnLogAdded;
  std::atomic<bool> FHasOnLogAdded{false};  // mirrors FOnLogAdded for the adding threads
  TLogCrashFilePresentEvent FOnCrashFilePresent;

  // Workers wake the main thread through an event counter watched there, so that no
  // object made by a worker is handed to the main thread.
  fenwix::platform::UniqueFd FWakeFd;
  std::unique_ptr<QSocketNotifier> FWakeNotifier;

  // Records waiting for the main thread's OnLogAdded, in id order.
  std::mutex FPendingLock;
  std::deque<TLogRecord> FPending;
  bool FDeliveryPosted = false;  // under FPendingLock

  // Translations asked for by workers, answered on the main thread.
  struct TTranslationRequest {
    TLog_Kind kind;
    QString text;
    bool done = false;
  };
  std::mutex FTranslateLock;
  std::condition_variable FTranslated;
  std::deque<TTranslationRequest*> FTranslations;

  // The save thread while ThreadSave is on.
  mutable std::mutex FSaveThreadLock;
  std::condition_variable FSaveEvent;
  bool FSaveSignalled = false;  // auto-reset, under FSaveThreadLock
  bool FSaveThreadEnd = false;
  std::thread FSaveThread;
  std::atomic<bool> FSaveThreadOn{false};
};

// The published form of the log.
using Tlog = TCustomLog;

// The shared code's way to log; nothing happens in a process without a log.
void AddToLog(TLog_Kind Kind, const QString& Text);
void AddToLogFmt(TLog_Kind Kind, const QString& Pattern, std::span<const TFormatArg> Params);
inline void AddToLogFmt(TLog_Kind Kind, const QString& Pattern, std::initializer_list<TFormatArg> Params) {
  AddToLogFmt(Kind, Pattern, std::span<const TFormatArg>(Params.begin(), Params.size()));
}
// While one lives, the lines its own thread adds are dropped: for a look at many files
// whose failures are expected and say nothing the user needs file by file (the caller
// logs a count). Other threads log as before. Mutes nest.
class TLogMute {
 public:
  TLogMute();
  ~TLogMute();
  TLogMute(const TLogMute&) = delete;
  TLogMute& operator=(const TLogMute&) = delete;
  // Whether the calling thread's lines are dropped.
  static bool Muted();

 private:
  TLogMute* FOuter;
};

// An OnLog handler that adds a component's lines to the program's log.
TLogAddFormatedEvent ForwardToLog();
void AddToLogFrom(QObject* Sender, TLog_Kind Kind, const QString& Text);
void AddToLogFromFmt(QObject* Sender, TLog_Kind Kind, const QString& Pattern, std::span<const TFormatArg> Params);
inline void AddToLogFromFmt(QObject* Sender, TLog_Kind Kind, const QString& Pattern,
                            std::initializer_list<TFormatArg> Params) {
  AddToLogFromFmt(Sender, Kind, Pattern, std::span<const TFormatArg>(Params.begin(), Params.size()));
}
