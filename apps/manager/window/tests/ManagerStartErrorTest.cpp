// A project named on the command line that cannot be opened is shown in a box with
// the reason, before the kind chooser.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include "apps/manager/project/FenwixProject.h"
#include "apps/manager/window/FrmManagerMain.h"
#include "foundation/settings/FenwixSettings.h"
#include "foundation/system/CmdLine.h"
#include "tests/support/TestEnvironment.h"

namespace {

// Starts a window with file as its only argument and expects exactly two modal windows in turn:
// the error box, then the kind chooser, which is simply accepted and leaves a data project.
void ExpectShownWhy(const QString& file, const QString& reason) {
  TFenwixSettings settings(QStringLiteral("\\Software\\Qel\\Fenwix\\5.0"));
  TFenwixProject project(settings);
  TFrm_ManagerMain form(settings, project);

  // Modal windows are answered as they come up.
  QStringList shown;
  QString text;
  // Keeps firing inside the event loop of each modal window. It repeats because two windows follow
  // each other, and a tick with none open does nothing.
  QTimer answer;
  answer.setInterval(20);
  QObject::connect(&answer, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal) return;
    shown << modal->objectName();
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      text = box->windowTitle() + '\n' + box->text() + '\n' + box->informativeText();
      EXPECT_EQ(box->icon(), QMessageBox::Critical);
    }
    static_cast<QDialog*>(modal)->accept();
  });
  answer.start();
  form.ApplicationActivated(TCmdLine(QStringList{file}));
  answer.stop();

  // Compares the whole list, so a third window, a missing one or the reverse order fails as well.
  EXPECT_EQ(shown, (QStringList{"Frm_Error", "frmProjectType"})) << file.toStdString();
  EXPECT_TRUE(text.startsWith(QStringLiteral("Project not opened\n"))) << text.toStdString();
  EXPECT_TRUE(text.contains(file)) << text.toStdString();
  EXPECT_TRUE(text.contains(reason)) << text.toStdString();
  EXPECT_EQ(project.ProjectMode(), PROJECT_KIND_DATA);
}

TEST(ManagerWindowStart, AProjectThatCannotBeOpenedIsShownInABox) {
  const auto dir = fenwix::test::MakeTempDir("start");
  // This file exists and can be read, but its type 42 is no known kind. The other case,
  // holiday.fxc, is never written and so fails for being absent.
  fenwix::test::WriteFile(dir / "kind.fxc", ";type=42\r\n");
  const struct {
    const char* file;
    const char* reason;
  } cases[] = {{"holiday.fxc", "does not exist"}, {"kind.fxc", "is not one of 0 to 7 or 99"}};
  for (const auto& c : cases)
    ExpectShownWhy(QString::fromStdString((dir / c.file).string()), QString::fromLatin1(c.reason));
}

}  // namespace
