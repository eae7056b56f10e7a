// Starter, the launcher of the suite's programs.

#include <QApplication>
#include <QToolTip>

#include "apps/launch/window/DesktopProgramStarter.h"
#include "apps/starter/core/StarterMain.h"
#include "apps/startup/ProgramArguments.h"
#include "apps/starter/window/FormMain.h"
#include "foundation/settings/FenwixSettings.h"

int main(int argc, char** argv) {
  const TProgramArguments arguments{QStringLiteral("Starter"), {}, {}, false, QStringLiteral("no arguments")};
  if (!arguments.Accept(ProcessArguments(argc, argv))) return kRefusedStart;
  if (!ScreenAvailable()) return arguments.RefuseWithoutScreen(QStringLiteral("offer the programs to start"));
  QApplication app(argc, argv);
  QPalette hints = QToolTip::palette();
  hints.setColor(QPalette::ToolTipBase, QColor(0xF4, 0xF4, 0xF4));
  QToolTip::setPalette(hints);
  // The table and the settings exist before the window.
  TFenwixSettings settings;
  settings.LoadFromRegistry();
  TDesktopProgramStarter starter;
  TListeningPrograms running;
  TStarterMain main(starter, running, settings);
  TForm_Main form(main);
  form.show();
  return app.exec();
}
