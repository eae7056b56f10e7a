#pragma once
// The run of one backup task ("/runtask"): reads the task file, checks the writer,
// the speed and the writing program, writes this run's own file list and runs Tarvex
// without a window, every value one argument of its own, to its end. A run is started
// by a work item with no one at the screen: it shows nothing, it logs, and its result
// says whether the backup was written or what stopped it; only a written one counts.

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class IWriterSource;

enum class TRunResult {
  Written = 0,
  BadTaskFile,       // unreadable, foreign-writable, N < 1, an item missing or not a plain path
  WriterMissing,     // no writer has the task's letter
  BadSpeed,          // not one of the speed choices
  NoWritingProgram,  // Tarvex not found
  WriterBusy,        // a writing program is writing
  ListFailed,        // the list could not be written
  StartFailed,       // the writing program did not start
  WriteFailed,       // Tarvex ran and did not write the backup
};

// How a writing program that ran ended: its exit code, and the last line it wrote to
// its standard error (why it failed).
struct TEngineEnd {
  int ExitCode = 0;
  QString Problem;
};
// Runs the program to its end; none when it could not be started.
using TEngineRunner = std::function<std::optional<TEngineEnd>(const QString& program, const QStringList& arguments)>;
std::optional<TEngineEnd> RunEngineToItsEnd(const QString& program, const QStringList& arguments);

struct TTaskRunContext {
  IWriterSource* Writers = nullptr;
  bool PrefixWithDate = false;
  QDate Today = QDate::currentDate();
  QString WritingProgram;                       // empty: none found
  std::function<bool()> WritingProgramRunning;  // the mutex test
  TEngineRunner Run = &RunEngineToItsEnd;
  QString ListFolder;  // where the run's list goes
};

class TTaskRun {
 public:
  explicit TTaskRun(TTaskRunContext context) : FContext(std::move(context)) {}
  TRunResult Run(const QString& taskFile);
  // The text of the last refusal (also logged).
  const QString& Message() const { return FMessage; }
  const QString& ListFile() const { return FListFile; }
  // Tarvex's exit code after WriteFailed.
  int EngineExitCode() const { return FEngineExitCode; }

  // The list's entry lines: a folder as its path and, as its name on the disc, the
  // folder's name (after the date "yyyyMMdd_" with prefix); a file as its path; an item
  // that does not exist (or is no absolute path) is left out.
  static QStringList ListLines(const QStringList& items, bool prefix, const QDate& today);
  // The whole list as Tarvex reads it: a data project on the writer, then the entries.
  static QStringList ProjectLines(const QStringList& entries, char writer, const QString& speed, bool multisession);
  static QStringList EngineArguments(const QString& list, char writer, const QString& speed, const QString& label,
                                     bool multisession);

 private:
  TRunResult Refuse(TRunResult result, const QString& message);
  TRunResult Start(const QString& taskFile, const struct TTaskFile& task, char writer);
  TTaskRunContext FContext;
  QString FMessage, FListFile;
  int FEngineExitCode = 0;
};

// Tarvex by the folder in the text value "FenwixDvd" of HKEY_CURRENT_USER, then
// HKEY_LOCAL_MACHINE, "\SOFTWARE\Qel", else the suite's install folder; empty when
// no such file exists.
QString GetWritingProgramPath();
// Whether a writing program is under way; a finished window left open is not.
bool IsWritingProgramRunning();
