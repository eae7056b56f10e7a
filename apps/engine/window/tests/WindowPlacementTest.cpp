// The window goes back to the place it was saved at (its client area's), and onto a
// screen when that place is on none.
#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>

#include "apps/engine/window/FrmMain.h"
#include "apps/engine/window/tests/ModalCloser.h"
#include "foundation/log/Log.h"
#include "platform/registry/Registry.h"

namespace {

const QString kPlacementKey = QStringLiteral("\\Software\\Qel\\Fenwix\\5.0");

// A place saved off every screen (a run on another display) brings the window back
// onto this one; a place on it is kept as saved.
TEST(KeepOnScreen, TheWindowComesBackWhereItWasSaved) {
  TCustomLog log;
  log.Start();
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  for (const QPoint saved : {QPoint(screen.left() + 40, screen.top() + 30), QPoint(-32000, -32000)}) {
    {
      fenwix::platform::Registry reg(fenwix::platform::HKEY_CURRENT_USER);
      ASSERT_TRUE(reg.OpenKey(kPlacementKey, true));
      reg.WriteInteger("WinX", saved.x());
      reg.WriteInteger("WinY", saved.y());
    }
    TFrmMain form(TCmdLine(QStringList{}), kPlacementKey);
    QPoint shown;
    RejectNextModal([&](QDialog&) { shown = form.geometry().topLeft(); });
    form.show();
    for (int i = 0; i < 2000 && form.isVisible(); ++i) QApplication::processEvents(QEventLoop::AllEvents, 10);
    if (screen.contains(saved))
      EXPECT_EQ(shown, saved);
    else
      EXPECT_TRUE(screen.contains(shown)) << shown.x() << "," << shown.y();
    fenwix::platform::Registry reg(fenwix::platform::HKEY_CURRENT_USER);
    ASSERT_TRUE(reg.OpenKeyReadOnly(kPlacementKey));
    EXPECT_EQ(QPoint(reg.ReadInteger("WinX"), reg.ReadInteger("WinY")), shown) << "saved as shown";
  }
}

}  // namespace
