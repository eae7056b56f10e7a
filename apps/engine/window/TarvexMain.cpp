// Tarvex: one run per start, from its window's first activation to its close. The
// exit code is the completion status it leaves in the registry (0 success, 2 not).

#include <QApplication>

#include "apps/engine/window/FrmMain.h"
#include "foundation/locale/SpecialPath.h"
#include "foundation/log/LeftCrashLogs.h"
#include "foundation/log/Log.h"
#include "foundation/settings/QelProduct.h"

namespace {

// "main": Qel/Fenwix.log in the all-users data, newest session on top, 5000 lines;
// "crash": Kestory_Crash.log beside it, overwritten.
void ConfigureLog(TCustomLog& log) {
  TLogFile& main = log.File(0);
  main.set_location(SP_COMMONAPPDATA);
  main.set_path(QStringLiteral("Qel"));
  main.set_filename(QStringLiteral("Fenwix.log"));
  main.set_max_line(5000);
  main.set_storage_style(LSS_APPEND_TOP);
  TLogFile& crash = log.File(1);
  crash.set_location(SP_COMMONAPPDATA);
  crash.set_path(QStringLiteral("Qel"));
  crash.set_filename(QStringLiteral("Kestory_Crash.log"));
  crash.set_storage_style(LSS_OVERWRITE);
}

QString ProductKey() {
  const TQelProduct* product = GetRunningProduct();
  return product ? GetProductRegistryPath(*product, false, false) : QStringLiteral("\\Software\\Qel\\Fenwix\\5.0");
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  Q_INIT_RESOURCE(Tarvex);
  TCustomLog log;
  ConfigureLog(log);
  // What killed runs logged joins this session's lines, so the main log keeps it.
  QStringList earlier;
  log.SetOnCrashFilePresent([&](TCustomLog*, const QString& found, TLogFile&) { earlier = TakeLeftCrashLogs(found); });
  log.Start();
  for (const QString& line : earlier) AddToLog(LK_INFO, line);
  AddToLog(LK_INFO, QStringLiteral("Media components are not part of this build; their registration is skipped"));
  int status = 2;
  {
    // "-fl /list" and "/fl=/list" alike: the argument after these switches is their value.
    TCmdLine cmdLine;
    cmdLine.SetValueSwitches({"manager_fl", "fl", "ini", "StartOnSuccess", "StartOnFailure", "VolumeName",
                              "WriteDevice", "MainCaption", "WriteSpeed", "LayerBreak", "answers"});
    TFrmMain form{cmdLine, ProductKey()};
    form.show();
    app.exec();
    status = form.Run().CompletionStatus();
  }
  return status;
}
