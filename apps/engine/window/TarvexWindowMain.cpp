// Tarvex's window module: what the program runs when a window is shown, and a run
// without a screen whose log a translation file could put in the user's language. The
// program has accepted the command line and, for a run without a screen, made the core
// application; it loads this module from its folder and calls its one entry point.

#include <QApplication>
#include <QCoreApplication>

#include "apps/engine/program/TarvexProgram.h"
#include "apps/engine/window/FrmMain.h"
#include "apps/startup/VideoPictureStartup.h"
#include "foundation/localiser/Localiser.h"

namespace {

// The log's texts in the user's language, as the window would have them.
void Localise(QObject& context) {
  auto* localiser = new TLocaliser(&context);
  localiser->folder_name = QStringLiteral("Lang");
  localiser->file_prefix = QStringLiteral("Tarvex_");
  localiser->reg_key = QStringLiteral("\\Software\\Qel\\Fenwix\\5.0\\Tarvex");
  localiser->Loaded();
}

int RunWithWindow(QApplication& app, const TCmdLine& cmdLine) {
  TFrmMain form{cmdLine, TarvexProductKey()};
  form.show();
  ExecInterruptible(app, form.Run());
  return form.Run().CompletionStatus();
}

}  // namespace

// Outside any namespace and any extern "C" block, as the resource's init function is declared there.
static void InitTarvexResources() { Q_INIT_RESOURCE(Tarvex); }

extern "C" __attribute__((visibility("default"))) int TarvexWindowMain(int& argc, char** argv) {
  InitTarvexResources();
  TCmdLine cmdLine;
  cmdLine.SetValueSwitches(TarvexValueSwitches());
  if (QCoreApplication* app = QCoreApplication::instance())
    return RunTarvexProgram([&] { return RunWithoutScreen(*app, std::move(cmdLine), Localise); });
  QApplication app(argc, argv);
  // The video and picture code's start-up comes before the form and the log exist.
  const TVideoPictureStartup startup;
  return RunTarvexProgram([&] { return RunWithWindow(app, cmdLine); });
}
