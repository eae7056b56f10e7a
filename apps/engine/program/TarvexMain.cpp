// Tarvex: one run per start, from its window's first activation to its close. The
// exit code is the completion status it leaves in the registry (0 success, 2 not).
// With "-answers=FILE" the run has no window: the file answers its questions, and the
// run ends by itself once it has an outcome. Such a run needs no screen, so it starts
// a core application only and loads no window library; the window, and a run whose
// log a translation file could put in another language, run from the window module.
// SIGINT, SIGTERM and SIGHUP end a run as Cancel does, without asking; a second one
// ends the program at once.

#include <QCoreApplication>
#include <cstdio>
#include <string>

#include "apps/engine/program/TarvexProgram.h"
#include "apps/launch/ProgramModule.h"

namespace {

// The rest of the program, from its window module.
int RunWindowModule(const TProgramArguments& arguments, int& argc, char** argv) {
  std::string error;
  const TProgramModuleMain windowMain = LoadProgramModule(kTarvexWindowModule, kTarvexWindowEntry, error);
  if (!windowMain) return arguments.Refuse(QStringLiteral("its window cannot be loaded: %1").arg(error.c_str()));
  return windowMain(argc, argv);
}

}  // namespace

int main(int argc, char** argv) {
  const TProgramArguments arguments = TarvexArguments();
  if (!arguments.Accept(ProcessArguments(argc, argv))) return kRefusedStart;
  TCmdLine cmdLine;
  cmdLine.SetValueSwitches(TarvexValueSwitches());
  if (cmdLine.FindSwitch(QStringLiteral("answers"))) {
    QCoreApplication app(argc, argv);
    if (TarvexTranslationsPresent()) return RunWindowModule(arguments, argc, argv);
    return RunTarvexProgram([&] { return RunWithoutScreen(app, std::move(cmdLine), {}); });
  }
  if (!ScreenAvailable()) {
    const bool list = cmdLine.FindSwitch(QStringLiteral("manager_fl")) || cmdLine.FindSwitch(QStringLiteral("fl")) ||
                      cmdLine.FindSwitch(QStringLiteral("ini"));
    return arguments.RefuseWithoutScreen(list ? QStringLiteral("ask for the writer to use")
                                              : QStringLiteral("ask for the folder to write and the writer to use"),
                                         QStringLiteral("Give -answers=FILE to run without one."));
  }
  return RunWindowModule(arguments, argc, argv);
}
