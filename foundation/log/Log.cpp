#include "foundation/log/Log.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QLocale>
#include <QSocketNotifier>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <sys/eventfd.h>
#include <unistd.h>

#include "foundation/locale/LocaliseText.h"
#include "foundation/system/TextHelpers.h"
#include "platform/base/QelError.h"

namespace {

std::atomic<TCustomLog*> gLog{nullptr};

int64_t PerformanceTicks() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The local time now. The local offset is looked up once a second only: the system's
// zone lookup checks the zone file on every call, which would cost each line a stat.
QDateTime LocalNow() {
  static std::mutex lock;
  static int64_t offsetSecond = INT64_MIN;  // under lock
  static int offset = 0;
  static std::atomic<int64_t> cachedSecond{INT64_MIN};
  static std::atomic<int> cachedOffset{0};
  const qint64 ms = QDateTime::currentMSecsSinceEpoch();
  const int64_t second = ms >= 0 ? ms / 1000 : (ms - 999) / 1000;
  if (cachedSecond.load(std::memory_order_acquire) != second) {
    std::lock_guard guard(lock);
    if (offsetSecond != second) {
      offset = QDateTime::fromMSecsSinceEpoch(ms).offsetFromUtc();
      offsetSecond = second;
      cachedOffset.store(offset, std::memory_order_relaxed);
      cachedSecond.store(second, std::memory_order_release);
    }
  }
  return QDateTime::fromMSecsSinceEpoch(ms, Qt::OffsetFromUTC, cachedOffset.load(std::memory_order_relaxed));
}

// True on the thread that runs the application's event loop.
bool OnMainThread() {
  const QCoreApplication* app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

// A date-time in a pattern of the class library's FormatDateTime ("dd-mmm hh:nn:ss.zzz"):
// runs of y, m, d, h, n, s and z, quoted text without its quotes, anything else as it is.
QString DateTimeText(const QString& pattern, const QDateTime& when) {
  const QLocale locale;
  QString out;
  for (qsizetype i = 0; i < pattern.size();) {
    const QChar c = pattern.at(i).toLower();
    if (c == u'"' || c == u'\'') {
      const qsizetype end = pattern.indexOf(pattern.at(i), i + 1);
      const qsizetype stop = end < 0 ? pattern.size() : end;
      out += pattern.mid(i + 1, stop - i - 1);
      i = stop + 1;
      continue;
    }
    qsizetype run = 1;
    while (i + run < pattern.size() && pattern.at(i + run).toLower() == c) ++run;
    const auto padded = [](int v, qsizetype width) { return QString::number(v).rightJustified(width, u'0'); };
    const QDate date = when.date();
    const QTime time = when.time();
    if (c == u'y') {
      out += run <= 2 ? padded(date.year() % 100, 2) : padded(date.year(), 4);
    } else if (c == u'm') {
      out += run == 1   ? QString::number(date.month())
             : run == 2 ? padded(date.month(), 2)
             : run == 3 ? locale.monthName(date.month(), QLocale::ShortFormat)
                        : locale.monthName(date.month(), QLocale::LongFormat);
    } else if (c == u'd') {
      out += run == 1   ? QString::number(date.day())
             : run == 2 ? padded(date.day(), 2)
             : run == 3 ? locale.dayName(date.dayOfWeek(), QLocale::ShortFormat)
                        : locale.dayName(date.dayOfWeek(), QLocale::LongFormat);
    } else if (c == u'h') {
      out += run == 1 ? QString::number(time.hour()) : padded(time.hour(), 2);
    } else if (c == u'n') {
      out += run == 1 ? QString::number(time.minute()) : padded(time.minute(), 2);
    } else if (c == u's') {
      out += run == 1 ? QString::number(time.second()) : padded(time.second(), 2);
    } else if (c == u'z') {
      out += run == 1 ? QString::number(time.msec()) : padded(time.msec(), 3);
    } else {
      out += pattern.mid(i, run);
    }
    i += run;
  }
  return out;
}

}  // namespace

TCustomLog::TCustomLog() {
  TCustomLog* expected = nullptr;
  if (!gLog.compare_exchange_strong(expected, this)) {
    throw EQelError("Log component can be only added once per application");
  }
  // Queued OnLogAdded calls are addressed to this object, so it lives on the main thread.
  if (const QCoreApplication* app = QCoreApplication::instance()) {
    moveToThread(app->thread());
    if (OnMainThread()) {
      FWakeFd.reset(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
      if (FWakeFd.valid()) {
        FWakeNotifier = std::make_unique<QSocketNotifier>(FWakeFd.get(), QSocketNotifier::Read);
        QObject::connect(FWakeNotifier.get(), &QSocketNotifier::activated, this, [this] {
          uint64_t count = 0;
          [[maybe_unused]] const ssize_t n = ::read(FWakeFd.get(), &count, sizeof(count));
          DeliverPending();
          RunTranslations();
        });
      }
    }
  }
  TLogFile& main = AddFile();
  main.set_name(QStringLiteral("main"));
  main.set_max_line(5000);
  TLogFile& crash = AddFile();
  crash.set_name(QStringLiteral("crash"));
  crash.set_storage_style(LSS_OVERWRITE);
  crash.set_trigger(LST_CRASH_LOG_FILE);
}

TCustomLog::~TCustomLog() {
  {
    std::lock_guard lock(FHandlersLock);
    FOnLogAdded = nullptr;
    FHasOnLogAdded.store(false);
    FOnTranslationRequest = nullptr;
    FHasTranslation.store(false);
  }
  Stop();
  SetThreadSave(false);
  FFiles.clear();
  gLog.store(nullptr);
}

TCustomLog* TCustomLog::Instance() { return gLog.load(); }

TLogFile& TCustomLog::AddFile() {
  FFiles.push_back(std::make_unique<TLogFile>(this, static_cast<int>(FFiles.size()) + 1));
  return *FFiles.back();
}

void TCustomLog::SetFiles(const std::vector<const TLogFile*>& files) {
  std::vector<std::unique_ptr<TLogFile>> copies;
  for (const TLogFile* file : files) {
    copies.push_back(std::make_unique<TLogFile>(this, static_cast<int>(copies.size()) + 1));
    copies.back()->Assign(*file);
  }
  FFiles = std::move(copies);
}

TLog_Kinds TCustomLog::LogContent() const { return TLog_Kinds::FromBits(FLogContent.load()); }

QString TCustomLog::LastLogEntry() const {
  std::lock_guard lock(FLogEvents.lock_);
  return FLastLogEntry;
}

void TCustomLog::SetOnTranslationRequest(TLogTranslationEvent handler) {
  std::lock_guard lock(FHandlersLock);
  FOnTranslationRequest = std::move(handler);
  FHasTranslation.store(static_cast<bool>(FOnTranslationRequest));
}

void TCustomLog::SetOnLogAdded(TLogAddedEvent handler) {
  std::lock_guard lock(FHandlersLock);
  FOnLogAdded = std::move(handler);
  FHasOnLogAdded.store(static_cast<bool>(FOnLogAdded));
}

bool TCustomLog::HasOnLogAdded() const { return FHasOnLogAdded.load(); }

void TCustomLog::SetOnCrashFilePresent(TLogCrashFilePresentEvent handler) {
  std::lock_guard lock(FHandlersLock);
  FOnCrashFilePresent = std::move(handler);
}

void TCustomLog::Start() {
  if (FStarted.load()) return;
  bool needUnloc = false;
  for (const auto& file : FFiles) needUnloc = needUnloc || !file->save_localised();
  FNeed_Unloc.store(needUnloc);
  TLogCrashFilePresentEvent onCrash;
  {
    std::lock_guard lock(FHandlersLock);
    onCrash = FOnCrashFilePresent;
  }
  if (onCrash) {
    for (const auto& file : FFiles) {
      QString fn;
      if (file->crashfile_exists(fn)) onCrash(this, fn, *file);
    }
  }
  FStarted.store(true);
  AddSessionLine(QStringLiteral("Log session start"));
}

void TCustomLog::Stop() {
  if (!FStarted.load()) return;
  AddSessionLine(QStringLiteral("Log session stop"));
  for (const auto& file : FFiles) file->Close();
  FStarted.store(false);
}

void TCustomLog::AddSessionLine(const QString& words) {
  const QString stars(20, u'*');
  const QString gap = words.endsWith(QLatin1String("stop")) ? QStringLiteral("  ") : QStringLiteral(" ");
  const QDateTime now = LocalNow();
  const QString pid = QStringLiteral(" PID ") + QString::number(::getpid());
  const QString unlocalised =
      stars + u' ' + words + gap + now.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")) + pid + stars;
  const QString localised = stars + u' ' + LocaliseText(words) + gap +
                            DateTimeText(LocaliseText(QStringLiteral("dd-mmm hh:nn:ss.zzz")), now) + pid + stars;
  AddRecord(this, LK_DECORATION, unlocalised, localised);
}

void TCustomLog::Clear() {
  std::lock_guard lock(FLogEvents.lock_);
  FLogEvents.records_.clear();
}

int TCustomLog::SaveLog() {
  if (!FStarted.load()) return 0;
  const auto required = [this] {
    return std::any_of(FFiles.begin(), FFiles.end(), [](const auto& file) { return file->SaveRequired(false); });
  };
  int written = 0;
  // Lines added while another thread saves are left to that thread, which looks again
  // once it lets go: so one write carries every line that came meanwhile.
  while (required()) {
    std::unique_lock lock(FLogSaveLock, std::try_to_lock);
    if (!lock.owns_lock()) break;
    for (const auto& file : FFiles)
      if (file->SaveRequired(false) && file->DoSave()) ++written;
  }
  return written;
}

std::vector<TLogRecord> TCustomLog::Snapshot(TLog_Kinds kinds, uint32_t afterId, uint32_t& currentId,
                                             uint32_t throughId) const {
  std::vector<TLogRecord> copies;
  std::lock_guard lock(FLogEvents.lock_);
  currentId = FCurrent_ID.load();
  const auto& records = FLogEvents.records_;
  // Ids in the list are consecutive, so the first record after afterId is found at once.
  size_t first = 0;
  if (!records.empty() && afterId >= records.front().Id) {
    first = static_cast<size_t>(afterId - records.front().Id) + 1;
  }
  for (size_t i = first; i < records.size() && records[i].Id <= throughId; ++i) {
    if (kinds.Contains(records[i].Kind)) copies.push_back(records[i]);
  }
  return copies;
}

QString TCustomLog::DoGetTranslation(TLog_Kind Kind, const QString& Text) {
  if (!FHasTranslation.load()) return LocaliseText(Text);
  TLogTranslationEvent handler;
  {
    std::lock_guard lock(FHandlersLock);
    handler = FOnTranslationRequest;
  }
  if (!handler) return LocaliseText(Text);
  if (!FThread_Translation_Requests.load() && QCoreApplication::instance() && !OnMainThread()) {
    // The caller waits for the main thread; the request and its answer pass under our
    // own lock.
    TTranslationRequest request{Kind, Text};
    {
      std::lock_guard lock(FTranslateLock);
      FTranslations.push_back(&request);
    }
    WakeMainThread();
    std::unique_lock lock(FTranslateLock);
    FTranslated.wait(lock, [&request] { return request.done; });
    return request.text;
  }
  QString text = Text;
  handler(this, Kind, text);
  return text;
}

void TCustomLog::RunTranslations() {
  for (;;) {
    TTranslationRequest* request = nullptr;
    QString text;
    {
      std::lock_guard lock(FTranslateLock);
      if (FTranslations.empty()) return;
      request = FTranslations.front();
      FTranslations.pop_front();
      text = request->text;
    }
    TLogTranslationEvent handler;
    {
      std::lock_guard lock(FHandlersLock);
      handler = FOnTranslationRequest;
    }
    if (handler) handler(this, request->kind, text);
    std::lock_guard lock(FTranslateLock);
    request->text = text;
    request->done = true;
    FTranslated.notify_all();
  }
}

namespace {
thread_local TLogMute* t_mute = nullptr;
}  // namespace

TLogMute::TLogMute() : FOuter(t_mute) { t_mute = this; }
TLogMute::~TLogMute() { t_mute = FOuter; }
bool TLogMute::Muted() { return t_mute != nullptr; }

void TCustomLog::AddLog(QObject* Sender, TLog_Kind Kind, const QString& Text) {
  if (!FStarted.load() || !Accept_kinds().Contains(Kind) || TLogMute::Muted()) return;
  AddRecord(Sender, Kind, Text, DoGetTranslation(Kind, Text));
}

void TCustomLog::AddLog(QObject* Sender, TLog_Kind Kind, const QString& Pattern, std::span<const TFormatArg> Params) {
  if (!FStarted.load() || !Accept_kinds().Contains(Kind) || TLogMute::Muted()) return;
  const QString localised = SafeFormat(DoGetTranslation(Kind, Pattern), Params);
  AddRecord(Sender, Kind, FNeed_Unloc.load() ? SafeFormat(Pattern, Params) : QString(), localised);
}

void TCustomLog::AddLogComposed(QObject* Sender, TLog_Kind Kind, const QString& Text, const QStringList& Values) {
  if (!FStarted.load() || !Accept_kinds().Contains(Kind) || TLogMute::Muted()) return;
  const QString localised = ReplaceBracedNames(DoGetTranslation(Kind, Text), Values);
  AddRecord(Sender, Kind, FNeed_Unloc.load() ? ReplaceBracedNames(Text, Values) : QString(), localised);
}

void TCustomLog::AddBoolean(QObject* Sender, const QString& Text, bool Value, TLog_Kind Kind) {
  const QString pattern = Value ? QStringLiteral("[x] %s") : QStringLiteral("[ ] %s");
  AddRecord(Sender, Kind, Format(pattern, {Text}), Format(LocaliseText(pattern), {DoGetTranslation(Kind, Text)}));
}

void TCustomLog::AddEarlierLine(const QString& Line) {
  if (!FStarted.load()) return;
  const QStringList parts = Line.split(u'\t');
  TLogRecord line;
  line.Kind = LK_INFO;
  if (parts.size() >= 3) line.SetKind_AsText(parts[1]);
  const QDateTime when =
      parts.size() >= 3 ? QDateTime::fromString(parts[0], QStringLiteral("yyyy-MM-dd hh:mm:ss")) : QDateTime();
  if (!when.isValid()) {
    AddRecord(nullptr, LK_INFO, Line, Line);
    return;
  }
  const QString text = QStringList(parts.mid(2)).join(u'\t');
  AddRecord(nullptr, line.Kind, text, text, when);
}

void TCustomLog::AddRecord(QObject* Sender, TLog_Kind Kind, const QString& Unlocalised, const QString& Localised,
                           const QDateTime& When) {
  TLogRecord record;
  record.Ticks = PerformanceTicks();
  record.Source = Sender;
  record.When = When.isValid() ? When : LocalNow();
  record.Unlocalised = Unlocalised;
  record.localised = Localised;
  record.Kind = Kind;
  const bool notify = HasOnLogAdded();
  const bool queue = notify && QCoreApplication::instance() && !OnMainThread();
  bool full = false;
  {
    std::lock_guard lock(FLogEvents.lock_);
    record.Id = FCurrent_ID.fetch_add(1) + 1;
    FLogEvents.records_.push_back(record);
    full = FLogEvents.records_.size() >= kMaxRecords + kDropChunk;
    FLogContent.fetch_or(static_cast<uint16_t>(1u << Kind));
    FLastLogEntry = Localised;
    // Queued in id order, so the main thread sees the lines as the list holds them.
    if (queue) {
      std::lock_guard pending(FPendingLock);
      FPending.push_back(record);
    }
  }
  if (full) DropOldest();
  DoLogAdded(record, notify, queue);
}

void TCustomLog::DropOldest() {
  std::lock_guard save(FLogSaveLock);
  uint32_t through = 0;
  {
    std::lock_guard lock(FLogEvents.lock_);
    const auto& records = FLogEvents.records_;
    if (records.size() <= kMaxRecords) return;  // another thread dropped them meanwhile
    through = records[records.size() - kMaxRecords - 1].Id;
  }
  for (const auto& file : FFiles) {
    if (file->trigger() == LST_CRASH_LOG_FILE) {
      if (file->SaveRequired(false)) file->DoSave();
    } else if ((file->save_if_contains().Bits() & LogContent().Bits()) != 0) {
      file->Archive(through);
    }
  }
  std::lock_guard lock(FLogEvents.lock_);
  auto& records = FLogEvents.records_;
  while (!records.empty() && records.front().Id <= through) records.pop_front();
}

void TCustomLog::DoLogAdded(const TLogRecord& record, bool notify, bool queued) {
  bool threadSave = false;
  if (FSaveThreadOn.load()) {
    std::lock_guard lock(FSaveThreadLock);
    if (FSaveThread.joinable()) {
      threadSave = true;
      FSaveSignalled = true;
      FSaveEvent.notify_one();
    }
  }
  if (!threadSave) SaveLog();

  if (!notify) return;
  if (queued) {
    std::lock_guard lock(FPendingLock);
    if (!FDeliveryPosted && !FPending.empty()) {
      FDeliveryPosted = true;
      WakeMainThread();
    }
    return;
  }
  // On the main thread the lines queued by workers come first.
  if (QCoreApplication::instance()) DeliverPending();
  RunLogAdded(record);
}

void TCustomLog::WakeMainThread() {
  if (FWakeNotifier) {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(FWakeFd.get(), &one, sizeof(one));
    return;
  }
  // A log made before the application object or off its thread has no counter.
  QMetaObject::invokeMethod(
      this,
      [this] {
        DeliverPending();
        RunTranslations();
      },
      Qt::QueuedConnection);
}

void TCustomLog::DeliverPending() {
  for (;;) {
    TLogRecord record;
    {
      std::lock_guard lock(FPendingLock);
      if (FPending.empty()) {
        FDeliveryPosted = false;
        return;
      }
      record = std::move(FPending.front());
      FPending.pop_front();
    }
    RunLogAdded(record);
  }
}

void TCustomLog::RunLogAdded(const TLogRecord& record) {
  TLogAddedEvent handler;
  {
    std::lock_guard lock(FHandlersLock);
    handler = FOnLogAdded;
  }
  if (!handler) return;
  try {
    handler(this, record);
  } catch (const std::exception& e) {
    SetOnLogAdded(nullptr);
    AddLog(LK_CRITICAL, QStringLiteral("Exception raised during log notification. Message \"%s\""),
           {QString::fromUtf8(e.what())});
  }
}

bool TCustomLog::ThreadSave() const {
  std::lock_guard lock(FSaveThreadLock);
  return FSaveThread.joinable();
}

void TCustomLog::SetThreadSave(bool value) {
  std::unique_lock lock(FSaveThreadLock);
  if (value == FSaveThread.joinable()) return;
  if (value) {
    FSaveSignalled = false;
    FSaveThreadEnd = false;
    FSaveThread = std::thread([this] { SaveThreadLoop(); });
    FSaveThreadOn.store(true);
    return;
  }
  // The thread makes its last save and ends.
  FSaveThreadOn.store(false);
  FSaveThreadEnd = true;
  FSaveSignalled = true;
  FSaveEvent.notify_one();
  std::thread thread = std::move(FSaveThread);
  lock.unlock();
  thread.join();
}

void TCustomLog::SaveThreadLoop() {
  for (;;) {
    bool end = false;
    {
      std::unique_lock lock(FSaveThreadLock);
      FSaveEvent.wait(lock, [this] { return FSaveSignalled; });
      FSaveSignalled = false;
      end = FSaveThreadEnd;
    }
    SaveLog();
    if (end) return;
  }
}

void AddToLog(TLog_Kind Kind, const QString& Text) {
  if (TCustomLog* log = TCustomLog::Instance()) log->AddLog(Kind, Text);
}

void AddToLogFmt(TLog_Kind Kind, const QString& Pattern, std::span<const TFormatArg> Params) {
  if (TCustomLog* log = TCustomLog::Instance()) log->AddLog(Kind, Pattern, Params);
}

TLogAddFormatedEvent ForwardToLog() {
  return [](QObject*, TLog_Kind kind, const QString& pattern, const TFormatArgs& args) {
    AddToLogFmt(kind, pattern, std::span<const TFormatArg>(args.data(), args.size()));
  };
}

void AddToLogFrom(QObject* Sender, TLog_Kind Kind, const QString& Text) {
  if (TCustomLog* log = TCustomLog::Instance()) log->AddLog(Sender, Kind, Text);
}

void AddToLogFromFmt(QObject* Sender, TLog_Kind Kind, const QString& Pattern, std::span<const TFormatArg> Params) {
  if (TCustomLog* log = TCustomLog::Instance()) log->AddLog(Sender, Kind, Pattern, Params);
}
