// The Manager: settings, project and main window, then the message loop. Numbers are
// formatted with "." while it runs, whatever the user's locale.

#include <QApplication>
#include <QTimer>
#include <QToolTip>
#include <cstddef>

#include "apps/manager/project/FenwixProject.h"
#include "apps/manager/window/DecimalPoint.h"
#include "apps/manager/window/FrmManagerMain.h"
#include "foundation/settings/FenwixSettings.h"
#include "foundation/system/CmdLine.h"
#include "media/components/MediaComponents.h"

// The media code relies on 16-byte aligned blocks; the allocator gives them here.
static_assert(alignof(std::max_align_t) >= 16);

namespace {

void SetHintColour(QRgb colour) {
  QPalette palette = QToolTip::palette();
  palette.setColor(QPalette::ToolTipBase, QColor(colour));
  QToolTip::setPalette(palette);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  SetHintColour(qRgb(0xF4, 0xF4, 0xF4));
  // Without the media libraries media features report that when used.
  ApplyMediaComponents(true);
  const TDecimalPoint decimalPoint;
  int code = 0;
  {
    TFenwixSettings settings;
    TFenwixProject project(settings);
    TFrm_ManagerMain form(settings, project);
    const TCmdLine cmdLine;
    // The first activation runs the command line; offscreen there is none, so the
    // loop's first turn stands in for it.
    QObject::connect(&app, &QGuiApplication::applicationStateChanged, &form, [&](Qt::ApplicationState state) {
      if (state == Qt::ApplicationActive) form.ApplicationActivated(cmdLine);
    });
    QTimer::singleShot(0, &form, [&] { form.ApplicationActivated(cmdLine); });
    form.show();
    code = app.exec();
    settings.Save();
  }
  return code;
}
