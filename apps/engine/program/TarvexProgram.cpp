#include "apps/engine/program/TarvexProgram.h"

#include <QDir>
#include <QTimer>
#include <cstdio>

#include "apps/engine/core/AnswerWindow.h"
#include "apps/engine/core/EngineRun.h"
#include "apps/engine/core/HeadlessAnswers.h"
#include "apps/engine/program/MainThreadPoster.h"
#include "foundation/locale/BaseFolders.h"
#include "foundation/log/LeftCrashLogs.h"
#include "foundation/log/Log.h"
#include "foundation/log/LogRecord.h"
#include "foundation/log/MainLogLocation.h"
#include "foundation/settings/QelProduct.h"
#include "image/tree/ImageTree.h"
#include "platform/system/TerminationSignals.h"

namespace {

// "main": the user's Qel/Fenwix.log (where the Manager's "Open log" looks), newest
// session on top, 5000 lines; "crash": Kestory_Crash.log beside it, overwritten.
void ConfigureLog(TCustomLog& log) {
  TLogFile& main = log.File(0);
  TLogFile& crash = log.File(1);
  PlaceMainLog(main, crash);
  main.set_max_line(5000);
  main.set_storage_style(LSS_APPEND_TOP);
  crash.set_storage_style(LSS_OVERWRITE);
}

// Why a run failed, for whoever started it without a screen (the Scheduler keeps it
// with its task): its first error, after the notice it directly follows, which often
// says what the error follows from ("No media in the selected writer"); with no error,
// its first warning and its last. Lines up to id "before" (killed runs' lines) are not its.
QString RunProblem(uint32_t before) {
  const TCustomLog* log = TCustomLog::Instance();
  if (!log) return {};
  const auto sentence = [](const QString& text) { return text.endsWith(u'.') ? text : text + u'.'; };
  QString firstWarning, lastWarning, cause;
  for (const TLogRecord& r : log->LogEvents().LockList()) {
    if (r.Id <= before) continue;
    const QString text = r.localised.isEmpty() ? r.Unlocalised : r.localised;
    if (r.Kind == LK_ERROR || r.Kind == LK_CRITICAL) return cause.isEmpty() ? text : cause + " " + text;
    // The cause is the notice the error directly follows.
    cause = r.Kind == LK_WARNING || r.Kind == LK_IMPORTANT ? sentence(text) : QString();
    if (r.Kind != LK_WARNING) continue;
    lastWarning = sentence(text);
    if (firstWarning.isEmpty()) firstWarning = lastWarning;
  }
  return firstWarning == lastWarning ? lastWarning : firstWarning + " " + lastWarning;
}

uint32_t LastLineId() {
  const TCustomLog* log = TCustomLog::Instance();
  if (!log) return 0;
  const auto lines = log->LogEvents().LockList();
  return lines.size() == 0 ? 0 : lines[lines.size() - 1].Id;
}

}  // namespace

const QStringList& TarvexValueSwitches() {
  static const QStringList switches{"manager_fl",     "fl",         "ini",         "StartOnSuccess",
                                    "StartOnFailure", "VolumeName", "WriteDevice", "MainCaption",
                                    "WriteSpeed",     "LayerBreak", "answers"};
  return switches;
}

TProgramArguments TarvexArguments() {
  const QStringList values = TarvexValueSwitches() + QStringList{"VerifyAfterBurn"};
  return {
      QStringLiteral("Tarvex"), values + QStringList{"DoNotHighlightIso", "Multi"}, values, false,
      QStringLiteral("manager_fl=LIST or fl=LIST (the files to write; without one it asks for a folder), "
                     "-answers=FILE (no window: the file answers its questions), ini=FILE, WriteDevice=LETTER, "
                     "WriteSpeed=SPEED, VolumeName=LABEL, LayerBreak=SECTOR, MainCaption=TEXT, "
                     "StartOnSuccess=COMMAND, StartOnFailure=COMMAND, VerifyAfterBurn=1, DoNotHighlightIso, Multi")};
}

QString TarvexProductKey() {
  const TQelProduct* product = GetRunningProduct();
  return product ? GetProductRegistryPath(*product, false, false) : QStringLiteral("\\Software\\Qel\\Fenwix\\5.0");
}

// Where the localiser looks: "Lang" beside the program, files "Tarvex_*.ini".
bool TarvexTranslationsPresent() {
  const QString base = SpecialPath(SP_EXELOCATION, QString(), QString());
  if (base.isEmpty()) return false;
  const QString folder = JoinPathNoCase(QDir::cleanPath(base), QStringLiteral("Lang"));
  return !MatchingFiles(folder, QStringLiteral("Tarvex_*.ini")).isEmpty();
}

int RunTarvexProgram(const std::function<int()>& run) {
  TCustomLog log;
  ConfigureLog(log);
  // What killed runs logged joins this session's lines, so the main log keeps it.
  QStringList earlier;
  log.SetOnCrashFilePresent([&](TCustomLog*, const QString& found, TLogFile&) { earlier = TakeLeftCrashLogs(found); });
  log.Start();
  for (const QString& line : earlier) log.AddEarlierLine(line);
  return run();
}

// The tree's stop flag is raised by the handler itself: its scan and build keep the
// main thread busy, with no loop to deliver the call meanwhile.
void ExecInterruptible(QCoreApplication& app, TEngineRun& run) {
  using fenwix::platform::TerminationSignals;
  TerminationSignals termination([&run](int signo) { run.Interrupt(fenwix::platform::TerminationSignalName(signo)); });
  const auto stopsTheTree = termination.RaiseOnSignal(run.ImageTree().Abort_Query);
  app.exec();
  // A signal whose call the loop did not get to still has its line in the log.
  termination.DeliverPending();
}

int RunWithoutScreen(QCoreApplication& app, TCmdLine cmdLine, const std::function<void(QObject& context)>& localise) {
  const uint32_t before = LastLineId();
  THeadlessAnswers answers;
  QString error;
  if (!answers.Load(cmdLine.GetSwitchParam(QStringLiteral("answers")), error))
    AddToLog(LK_ERROR, QStringLiteral("The answer file cannot be read: %1").arg(error));
  TAnswerWindow window(std::move(answers));
  // Nobody is there to click Retry or Close: a finished run closes its window.
  window.SetClosesWhenFinished(true);
  QObject context;
  if (localise) localise(context);
  TMainThreadPoster poster(context);
  TEngineRun run(window, poster, std::move(cmdLine), TarvexProductKey());
  window.SetRun(run);
  window.OnClosed = [&app] { app.quit(); };
  run.Show();
  QTimer::singleShot(0, &context, [&run] { run.FirstActivation(); });
  ExecInterruptible(app, run);
  run.Destroy();
  const int status = run.CompletionStatus();
  if (status != 0) std::fprintf(stderr, "Tarvex: %s\n", qUtf8Printable(RunProblem(before)));
  return status;
}
