#pragma once
// One file of a log: when it is written (its trigger), which lines it takes and in
// what order, and how it is stored. A file with the crash trigger is kept while the
// program runs, new lines appended as they come, and deleted when the log stops in
// order, so that it remains only after a crash.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <memory>

#include "foundation/locale/BaseFolders.h"
#include "foundation/log/LogArchive.h"
#include "foundation/log/LogKinds.h"
#include "platform/ipc/UniqueFd.h"

class TCustomLog;
class TLogRecord;
namespace fenwix::platform {
class NamedMutex;
}

enum TLog_Sorting {
  LS_NONE,
  LS_MOST_RECENT_FIRST,
  LS_MOST_RECENT_LAST,
  LS_MOST_VERBOSE_FIRST,
  LS_MOST_VERBOSE_LAST,
  LS_ID,
  LS_ALPHABETICAL,
};

enum TLog_Storage_Style {
  LSS_OVERWRITE,
  LSS_APPEND_TOP,
  LSS_APPEND_BOTTOM,
  LSS_TIMED_LOGFILENAME,
};

enum TLog_Save_Trigger {
  LST_AT_PROGRAM_CLOSE,
  LST_ON_EVERY_CHANGE,
  LST_CRASH_LOG_FILE,
  LST_ONCE_PER_SECOND,
  LST_ONCE_PER_TEN_SECOND,
  LST_ONCE_PER_MINUTE,
};

class TLogFile {
 public:
  // position counts from 1 and gives the default name "logfile<position>".
  TLogFile(TCustomLog* log, int position);
  // Runs the closing step and gives up the crash-log mutex.
  ~TLogFile();
  TLogFile(const TLogFile&) = delete;
  TLogFile& operator=(const TLogFile&) = delete;

  // Copies the settings (not the state) of another file, save_localised included.
  void Assign(const TLogFile& other);

  const QString& filename() const { return Ffilename; }
  // A value equal to name while filename is empty leaves it empty.
  void set_filename(const QString& value);
  const QString& path() const { return Fpath; }
  void set_path(const QString& value) { Fpath = value; }
  Tspecial_Path location() const { return Flocation; }
  void set_location(Tspecial_Path value) { Flocation = value; }
  const QString& name() const { return Fname; }
  void set_name(const QString& value) { Fname = value; }
  TLog_Storage_Style storage_style() const { return Fstorage_style; }
  void set_storage_style(TLog_Storage_Style value) { Fstorage_style = value; }
  int max_line() const { return Fmax_line; }
  void set_max_line(int value) { Fmax_line = value < 0 ? 0 : value; }
  TLog_Kinds save_in_logfile() const { return Fsave_in_logfile; }
  void set_save_in_logfile(TLog_Kinds value) { Fsave_in_logfile = value; }
  TLog_Kinds save_if_contains() const { return Fsave_if_contains; }
  void set_save_if_contains(TLog_Kinds value) { Fsave_if_contains = value; }
  TLog_Save_Trigger trigger() const { return Ftrigger; }
  void set_trigger(TLog_Save_Trigger value) { Ftrigger = value; }
  TLog_Sorting sort_style() const { return Fsort_style; }
  void set_sort_style(TLog_Sorting value) { Fsort_style = value; }
  bool save_localised() const { return Fsave_localised; }
  void set_save_localised(bool value) { Fsave_localised = value; }

  TCustomLog* Log() const { return FLog; }

  // The full path: the origin's folder, path and file name; a crash log gets "_PID"
  // and the process id before its extension, a timed file "_" and its start time.
  QString FqFileName() const;
  // Sets location to SP_ABSOLUTE, path to the folder and filename to the name.
  void SetFqFileName(const QString& value);

  // Whether the file must be written now.
  bool SaveRequired(bool AppClosing) const;
  // Writes the file; true when it was written. Called under the log's save lock.
  bool DoSave();
  // Keeps the records up to ThroughId, which the log is about to drop, for the file's
  // block when it is next written. Under the save lock.
  bool Archive(uint32_t ThroughId);
  // Looks once for a crash log left by an earlier process; fn gets its path.
  bool crashfile_exists(QString& fn);
  // Writes what is left at an orderly close, or deletes the crash log.
  void Close();

 private:
  bool SaveWhole();
  bool AppendCrashLines();
  QString CrashLogPattern() const;

  TCustomLog* FLog;
  QString Ffilename;
  QString Fpath = QStringLiteral("log");
  Tspecial_Path Flocation = SP_APPDATA;
  QString Fname;
  TLog_Storage_Style Fstorage_style = LSS_APPEND_TOP;
  int Fmax_line = 0;
  TLog_Kinds Fsave_in_logfile = TLog_Kinds::FromBits(255);
  TLog_Kinds Fsave_if_contains = TLog_Kinds::FromBits(255);
  TLog_Save_Trigger Ftrigger = LST_AT_PROGRAM_CLOSE;
  TLog_Sorting Fsort_style = LS_MOST_RECENT_FIRST;
  bool Fsave_localised = true;

  std::unique_ptr<fenwix::platform::NamedMutex> FMutex;
  bool FMutexChecked = false;
  QDateTime FStartDate;
  std::atomic<int64_t> FSaveClockMs{0};  // when it was last written, on the process clock
  std::atomic<uint32_t> FSaveID{0};
  int FNbSavedLine = 0;
  // The lines of the records the log dropped, and the last one's id.
  TLogArchive FArchive;
  uint32_t FArchivedThrough = 0;
  // The block this process wrote last into an appended file, so that a save replaces
  // exactly that block even when another process has written beside it since: the
  // lines of the records still in the log, then (on the block's far side from the
  // other sessions) how many lines of records the log dropped, and of separators.
  QList<QByteArray> FSavedBlock;  // UTF-8, as the file holds them
  qsizetype FSavedArchived = 0;
  qsizetype FSavedSeparators = 0;

  // The open crash log, its path and the lines it holds.
  fenwix::platform::UniqueFd FCrashFd;
  QString FCrashPath;
  int FCrashLines = 0;
};
