// The generic dialog opens where its manager's Position says: by default centred on
// the main window, even when a dialog over it is the parent.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QScreen>

#include "foundation/controls/FrmGenericDialog.h"
#include "foundation/controls/QelDialogManager.h"

namespace {

struct PositionCase {
  const char* name;
  TPosition position;
  bool onMain;  // else the dialog between, or the screen when neither is wanted
};

TEST(DialogPosition, CentredAsPositionSays) {
  QWidget main;
  main.setGeometry(100, 120, 800, 600);
  main.show();
  QDialog between(&main);
  between.setGeometry(600, 500, 300, 200);
  between.show();
  QApplication::processEvents();
  const PositionCase cases[] = {
      {"main form", poMainFormCenter, true},
      {"owner form", poOwnerFormCenter, false},
      {"screen", poScreenCenter, false},
  };
  for (const PositionCase& c : cases) {
    SCOPED_TRACE(c.name);
    TQelDialogManager m;
    m.ApplicationRegistryPath = QStringLiteral("Software\\Qel\\FenwixDVD test");
    m.ParentWidget = &between;
    m.Position = c.position;
    QPoint centre;
    m.OnExecute = [&](TfrmGenericDialog& f) {
      centre = f.frameGeometry().center();
      return 1;
    };
    m.Display(QStringLiteral("Dlg_Position"), QStringLiteral("Where am I?"), QStringLiteral("Test"), mtInformation,
              Buttons({mbOK}), mbOK);
    const QPoint expected = c.onMain                          ? main.frameGeometry().center()
                            : c.position == poOwnerFormCenter ? between.frameGeometry().center()
                                                              : main.screen()->availableGeometry().center();
    EXPECT_LE((centre - expected).manhattanLength(), 2) << centre.x() << "," << centre.y();
  }
}

// An owner mostly off the screen does not take its dialog with it.
TEST(DialogPosition, ADialogOverAWindowOffTheScreenStaysOnIt) {
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  QWidget main;
  main.setGeometry(screen.left() - 700, screen.top() - 500, 800, 600);
  main.show();
  QApplication::processEvents();
  TQelDialogManager m;
  m.ApplicationRegistryPath = QStringLiteral("Software\\Qel\\FenwixDVD test");
  m.ParentWidget = &main;
  QRect frame;
  m.OnExecute = [&](TfrmGenericDialog& f) {
    frame = f.frameGeometry();
    return 1;
  };
  m.Display(QStringLiteral("Dlg_Position"), QStringLiteral("Where am I?"), QStringLiteral("Test"), mtInformation,
            Buttons({mbOK}), mbOK);
  EXPECT_TRUE(screen.contains(frame.topLeft())) << frame.x() << "," << frame.y();
}

}  // namespace
