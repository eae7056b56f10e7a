/*
 * Decides when one log file is due, turns the log's records into lines and stores them on disk.
 * SaveRequired says whether to write and DoSave writes: a crash log grows by the records that came
 * after FSaveID, while another file has its whole block built anew and exchanged for the one it
 * saved before. Archive takes in the records the log is about to drop, and FArchivedThrough parts
 * them from those still read live, so none enters the block twice. Close ends the cycle and runs
 * from the destructor too, so the log must outlive its files.
 */
#include "foundation/log/LogFile.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <fcntl.h>
#include <fnmatch.h>
#include <unistd.h>

#include "foundation/log/FatalSignals.h"
#include "foundation/log/Log.h"
#include "foundation/log/LogFileReplace.h"
#include "foundation/log/LogLines.h"
#include "foundation/system/PathText.h"
#include "platform/clock/Clock.h"
#include "platform/ipc/NamedMutex.h"
#include "platform/ipc/UniqueFd.h"

using fenwix::platform::UniqueFd;

namespace {

// An appended block carries two of these one-space lines at the end away from its live lines,
// which sets it apart from the neighbouring session.
const QByteArray kSeparator = QByteArrayLiteral(" ");

bool WriteBytes(int fd, const QByteArray& bytes) {
  return fenwix::platform::WriteAll(fd, bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// The last line gets its line break too, so the next append starts on a fresh line.
QByteArray Encode(const QStringList& lines) {
  QByteArray bytes;
  for (const QString& line : lines) {
    bytes += line.toUtf8();
    bytes += "\r\n";
  }
  return bytes;
}

// Ids settle ties, which keeps the order the same from save to save: two records with equal Ticks
// and ids 7 and 8 come out as 8, 7 with the most recent first. Verbosity is the numeric order of
// the kinds.
void SortRecords(std::vector<TLogRecord>& records, TLog_Sorting style, bool localised) {
  const auto by = [&](auto less) { std::stable_sort(records.begin(), records.end(), less); };
  switch (style) {
    case LS_NONE:
    case LS_ID:
      // The list is in id order already.
      break;
    case LS_MOST_RECENT_FIRST:
      by([](const TLogRecord& a, const TLogRecord& b) { return a.Ticks != b.Ticks ? a.Ticks > b.Ticks : a.Id > b.Id; });
      break;
    case LS_MOST_RECENT_LAST:
      by([](const TLogRecord& a, const TLogRecord& b) { return a.Ticks != b.Ticks ? a.Ticks < b.Ticks : a.Id < b.Id; });
      break;
    case LS_MOST_VERBOSE_FIRST:
      by([](const TLogRecord& a, const TLogRecord& b) { return a.Kind != b.Kind ? a.Kind > b.Kind : a.Id > b.Id; });
      break;
    case LS_MOST_VERBOSE_LAST:
      by([](const TLogRecord& a, const TLogRecord& b) { return a.Kind != b.Kind ? a.Kind < b.Kind : a.Id < b.Id; });
      break;
    case LS_ALPHABETICAL:
      by([localised](const TLogRecord& a, const TLogRecord& b) {
        const QString& ta = localised ? a.localised : a.Unlocalised;
        const QString& tb = localised ? b.localised : b.Unlocalised;
        const int c = QString::compare(ta, tb, Qt::CaseSensitive);
        return c != 0 ? c < 0 : a.Id < b.Id;
      });
      break;
  }
}

}  // namespace

TLogFile::TLogFile(TCustomLog* log, int position)
    : FLog(log), Fname(QStringLiteral("logfile") + QString::number(position)) {
  // Fixed once, so that a timed file keeps one name for every save of this object.
  FStartDate = QDateTime::currentDateTime();
  // Counting from construction makes the first timed save wait a full interval.
  FSaveClockMs.store(fenwix::platform::Clock().NowMs());
}

TLogFile::~TLogFile() { Close(); }

// The settings are copied one by one, so a new setting must be added here as well.
void TLogFile::Assign(const TLogFile& other) {
  Ffilename = other.Ffilename;
  Fpath = other.Fpath;
  Flocation = other.Flocation;
  Fname = other.Fname;
  Fstorage_style = other.Fstorage_style;
  Fmax_line = other.Fmax_line;
  Fsave_in_logfile = other.Fsave_in_logfile;
  Fsave_if_contains = other.Fsave_if_contains;
  Ftrigger = other.Ftrigger;
  Fsort_style = other.Fsort_style;
  Fsave_localised = other.Fsave_localised;
}

void TLogFile::set_filename(const QString& value) {
  // While Ffilename is empty the file name is derived from Fname, so it still follows a later
  // set_name.
  if (Ffilename.isEmpty() && value == Fname) return;
  Ffilename = value;
}

QString TLogFile::FqFileName() const {
  QString file = Ffilename.isEmpty() ? Fname + QStringLiteral(".log") : Ffilename;
  // The process id goes into the file's name, never into a folder that has a dot.
  if (Ftrigger == LST_CRASH_LOG_FILE) {
    file = InsertBeforeExtension(file, QStringLiteral("_PID") + QString::number(::getpid()));
  }
  // Both suffixes can apply, the process id first; CrashLogPattern still matches, as its star
  // covers the time as well.
  if (Fstorage_style == LSS_TIMED_LOGFILENAME) {
    file = InsertBeforeExtension(file, u'_' + FStartDate.toString(QStringLiteral("yyyy-MM-dd_hh-mm-ss")));
  }
  return SpecialPath(Flocation, Fpath, file);
}

void TLogFile::SetFqFileName(const QString& value) {
  Flocation = SP_ABSOLUTE;
  Fpath = ExtractFileDirPart(value, true);
  Ffilename = ExtractFileNamePart(value);
}

bool TLogFile::SaveRequired(bool AppClosing) const {
  // Ids count records of all kinds: with 40 saved and 40 given nothing is new, and record 41 makes
  // a save possible.
  if (!FLog || FLog->CurrentId() <= FSaveID.load()) return false;
  // One kind in common is enough.
  if ((Fsave_if_contains.Bits() & FLog->LogContent().Bits()) == 0) return false;
  const auto elapsed = [this](int64_t ms) { return fenwix::platform::Clock().NowMs() - FSaveClockMs.load() >= ms; };
  switch (Ftrigger) {
    case LST_AT_PROGRAM_CLOSE: return AppClosing;
    case LST_ON_EVERY_CHANGE: return true;
    // Never due at closing, which leads Close past its saving branch to the deletion.
    case LST_CRASH_LOG_FILE: return !AppClosing;
    case LST_ONCE_PER_SECOND: return AppClosing || elapsed(1000);
    case LST_ONCE_PER_TEN_SECOND: return AppClosing || elapsed(10000);
    case LST_ONCE_PER_MINUTE: return AppClosing || elapsed(60000);
  }
  return false;
}

bool TLogFile::DoSave() {
  if (!FLog) return false;
  return Ftrigger == LST_CRASH_LOG_FILE ? AppendCrashLines() : SaveWhole();
}

bool TLogFile::Archive(uint32_t ThroughId) {
  if (ThroughId <= FArchivedThrough) return false;
  uint32_t currentId = 0;
  std::vector<TLogRecord> leaving = FLog->Snapshot(Fsave_in_logfile, FArchivedThrough, currentId, ThroughId);
  // With 1000 archived before and ThroughId 2000, this call takes records 1001 to 2000 and the
  // next SaveWhole reads from 2001 on.
  FArchivedThrough = ThroughId;
  SortRecords(leaving, Fsort_style, Fsave_localised);
  QStringList lines;
  lines.reserve(static_cast<qsizetype>(leaving.size()));
  // The text is fixed here, because the records themselves are about to go; each call becomes one
  // chunk, sorted only within itself.
  for (const TLogRecord& record : leaving) lines << record.GetLine(Fsave_localised);
  return FArchive.Append(lines, Fmax_line);
}

bool TLogFile::SaveWhole() {
  uint32_t currentId = 0;
  std::vector<TLogRecord> records = FLog->Snapshot(Fsave_in_logfile, FArchivedThrough, currentId);
  // This id belongs to the snapshot, so a record added during the write has a higher one and stays
  // due.
  FSaveID.store(currentId);
  if (records.empty() && FArchive.Lines() == 0) return false;
  SortRecords(records, Fsort_style, Fsave_localised);

  const QString path = FqFileName();
  if (path.isEmpty() || !QDir().mkpath(QFileInfo(path).absolutePath())) return false;

  TLogFileSave save;
  save.appended = Fstorage_style == LSS_APPEND_TOP || Fstorage_style == LSS_APPEND_BOTTOM;
  // Newest first on top: the live lines, then the archived ones; at the bottom the reverse.
  save.top = Fstorage_style != LSS_APPEND_BOTTOM;
  save.limit = Fmax_line > 0 ? Fmax_line : -1;
  const std::optional<QStringList> archived = FArchive.Arranged(save.top);
  // Without the archived lines the new block would replace a fuller one, so nothing is written.
  if (!archived) return false;
  QList<QByteArray> live;
  live.reserve(static_cast<qsizetype>(records.size()));
  for (const TLogRecord& record : records) live << record.GetLine(Fsave_localised).toUtf8();
  QList<QByteArray> older;
  older.reserve(archived->size());
  for (const QString& line : *archived) older << line.toUtf8();
  const QList<QByteArray> separators = save.appended ? QList<QByteArray>{kSeparator, kSeparator} : QList<QByteArray>{};
  save.block = save.top ? live + older + separators : separators + older + live;
  save.earlierLive = FSavedBlock;
  // The length of the whole earlier block: 30 live lines, 10 archived and 2 separators make 42.
  save.earlierLines = FSavedBlock.size() + FSavedArchived + FSavedSeparators;

  qsizetype kept = ReplaceLogFile(path, save);
  // After a failure the FSaved fields go on describing the block last written.
  if (kept < 0) return false;
  // What of the block the limit kept, part by part from the side it keeps.
  const auto take = [&kept](qsizetype part) {
    const qsizetype n = std::min(part, kept);
    kept -= n;
    return n;
  };
  // The order of these calls matters, as each lowers kept. With 50 live, 30 archived and 2
  // separator lines and kept at 60, they give 50, 10 and 0.
  const qsizetype liveKept = take(live.size());
  FSavedArchived = take(older.size());
  FSavedSeparators = take(separators.size());
  FSavedBlock = save.top ? live.first(liveKept) : live.last(liveKept);
  FNbSavedLine = static_cast<int>(live.size() + FSavedArchived) + 2;
  FSaveClockMs.store(fenwix::platform::Clock().NowMs());
  return true;
}

bool TLogFile::AppendCrashLines() {
  uint32_t currentId = 0;
  std::vector<TLogRecord> records = FLog->Snapshot(Fsave_in_logfile, FSaveID.load(), currentId);
  FSaveID.store(currentId);
  if (records.empty()) return false;

  // Opened with the first matching record, so a run without one creates no file.
  if (!FCrashFd.valid()) {
    const QString path = FqFileName();
    if (path.isEmpty() || !QDir().mkpath(QFileInfo(path).absolutePath())) return false;
    const QByteArray native = QFile::encodeName(path);
    // O_APPEND puts each write at the current end, so writing after the ftruncate below starts at
    // 0 without a seek. O_NOFOLLOW makes the open fail when the path's last part is a symbolic
    // link.
    UniqueFd fd(::open(native.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0666));
    if (!fd.valid() || !WriteBytes(fd.get(), QByteArray(kLogBom))) return false;
    // Kept only once the byte order mark is written; until then a failure closes the descriptor
    // and the next call starts over.
    FCrashFd = std::move(fd);
    FCrashPath = path;
    FCrashLines = 0;
    RegisterCrashLog(FCrashFd.get());
  }

  QStringList lines;
  const qsizetype count = static_cast<qsizetype>(records.size());
  // With a limit of 100, 95 lines in the file and 10 new ones, 105 is too many and the newest 100
  // are written afresh.
  if (Fmax_line > 0 && FCrashLines + count > Fmax_line) {
    // Over the limit the file is written again with the newest lines only.
    uint32_t ignored = 0;
    // Reading from id 0 brings back the records appended earlier that are still in memory,
    // together with the new ones.
    const std::vector<TLogRecord> all = FLog->Snapshot(Fsave_in_logfile, 0, ignored);
    const size_t first = all.size() > static_cast<size_t>(Fmax_line) ? all.size() - Fmax_line : 0;
    for (size_t i = first; i < all.size(); ++i) lines << all[i].GetLine(Fsave_localised);
    if (::ftruncate(FCrashFd.get(), 0) != 0 || !WriteBytes(FCrashFd.get(), QByteArray(kLogBom))) return false;
    FCrashLines = 0;
  } else {
    lines.reserve(count);
    for (const TLogRecord& record : records) lines << record.GetLine(Fsave_localised);
  }
  if (!WriteBytes(FCrashFd.get(), Encode(lines))) return false;
  FCrashLines += static_cast<int>(lines.size());
  FNbSavedLine = FCrashLines;
  FSaveClockMs.store(fenwix::platform::Clock().NowMs());
  return true;
}

void TLogFile::Close() {
  if (SaveRequired(true)) {
    // DoSave expects this lock and the mutex is not recursive, so a caller of Close must not hold
    // it.
    std::lock_guard lock(FLog->SaveLock());
    DoSave();
    return;
  }
  if (Ftrigger != LST_CRASH_LOG_FILE) return;
  std::lock_guard lock(FLog->SaveLock());
  FSaveClockMs.store(fenwix::platform::Clock().NowMs());
  if (FLog) FSaveID.store(FLog->CurrentId());
  FNbSavedLine = 0;
  if (FCrashFd.valid()) {
    // Unregistered before it is closed, so that the registered descriptor is always an open one.
    UnregisterCrashLog(FCrashFd.get());
    FCrashFd.reset();
    // The path as it was at opening, since the settings behind FqFileName may have changed.
    QFile::remove(FCrashPath);
  }
  QFile::remove(FqFileName());
}

QString TLogFile::CrashLogPattern() const {
  const QString file = Ffilename.isEmpty() ? Fname + QStringLiteral(".log") : Ffilename;
  // For "crash.log" this gives "crash_PID*.log", which fits the file of any process id.
  return InsertBeforeExtension(file, QStringLiteral("_PID*"));
}

// Only the first call looks. It has to come before this process opens its own crash log, whose
// name fits the pattern too.
bool TLogFile::crashfile_exists(QString& fn) {
  if (Ftrigger != LST_CRASH_LOG_FILE || FMutexChecked) return false;
  FMutexChecked = true;
  const QString file = Ffilename.isEmpty() ? Fname + QStringLiteral(".log") : Ffilename;
  // Built without a process id, so that processes with the same settings arrive at the same mutex
  // name.
  const QString fullPath = SpecialPath(Flocation, Fpath, file);
  QString mutexName = fullPath;
  mutexName.replace(u'\\', u'_').replace(u'/', u'_');
  bool exists = false;
  auto mutex = fenwix::platform::NamedMutex::Create(mutexName, false, &exists);
  // Another running process uses this crash log: its file is no crash.
  if (!mutex || exists) return false;
  // Held for the life of this object, which tells processes started later that the crash log is in
  // use.
  FMutex = std::move(mutex);

  const QString folder = ExtractFileDirPart(fullPath, true);
  const QByteArray pattern = QFile::encodeName(CrashLogPattern());
  // Sorted by name, and the first match is the one reported.
  QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
  for (const QString& name : names) {
    if (::fnmatch(pattern.constData(), QFile::encodeName(name).constData(), 0) == 0) {
      fn = IncludeTrailingBackslash(folder) + name;
      return true;
    }
  }
  return false;
}
