// The Manager: settings, project and main window, then the message loop. Numbers are
// formatted with "." while it runs, whatever the user's locale.

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QToolTip>
#include <cstddef>

#include "apps/manager/project/FenwixProject.h"
#include "apps/manager/queues/ManagerWorkQueues.h"
#include "apps/manager/window/FrmMP3ConversionQueue.h"
#include "audiosource/source/AudioFileProbe.h"
#include "apps/manager/window/DecimalPoint.h"
#include "apps/manager/window/FrmManagerMain.h"
#include "apps/startup/ProgramArguments.h"
#include "apps/startup/VideoPictureStartup.h"
#include "foundation/settings/FenwixSettings.h"
#include "foundation/system/CmdLine.h"
#include "mediaio/components/MediaComponents.h"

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
  const TProgramArguments arguments{
      QStringLiteral("Manager"),
      {QStringLiteral("ptype")},
      {QStringLiteral("ptype")},
      true,
      QStringLiteral("/ptype=KIND (data, multisession, createiso, burniso, videodvd, videobluray, audiocd, "
                     "audiomp3) or a project FILE")};
  if (!arguments.Accept(ProcessArguments(argc, argv))) return kRefusedStart;
  if (!ScreenAvailable()) return arguments.RefuseWithoutScreen(QStringLiteral("ask for the project to build"));
  QApplication app(argc, argv);
  const TVideoPictureStartup startup;
  SetHintColour(qRgb(0xF4, 0xF4, 0xF4));
  const TDecimalPoint decimalPoint;
  // Without FFmpeg the Manager still runs; audio files are then added unprobed.
  ApplyMediaComponents(true);
  int code = 0;
  {
    TFenwixSettings settings;
    TFenwixProject project(settings);
    project.MediaProbe = &ProbeAudioFile;
    // The queues end before the project and the settings do.
    TManagerWorkQueues queues(project);
    TFrm_ManagerMain form(settings, project);
    form.SetShellInfo(&queues.ShellInfo());
    TFrmMP3ConversionQueue conversion(project, queues, &form);
    form.Main().MP3Conversion = [&](TFenwixProject&) {
      const bool converted = conversion.Execute();
      if (!converted && !conversion.FailureText().isEmpty())
        QMessageBox::warning(&form, conversion.windowTitle(), conversion.FailureText());
      return converted;
    };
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
