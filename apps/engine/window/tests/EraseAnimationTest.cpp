// The window while the drive erases or formats: the erase animation, Cancel off; the
// write's animation and Cancel back once the erase is done.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

#include "apps/engine/window/FrmMain.h"
#include "foundation/log/Log.h"

namespace {

QImage Shown(TFrmMain& form) { return form.findChild<QLabel*>("imAnim")->pixmap().toImage(); }

QImage Frame(const char* file) { return QPixmap(QStringLiteral(":/engine/%1").arg(QLatin1String(file))).toImage(); }

TEST(EraseAnimation, FollowsTheFormattingPhase) {
  TCustomLog log;
  log.Start();
  TFrmMain form(TCmdLine(QStringList{}), QStringLiteral("\\Software\\Qel\\Fenwix\\5.0"));
  auto* cancel = form.findChild<QPushButton*>("BtCancel");
  form.ShowState(TRunState::Formatting);
  EXPECT_EQ(Shown(form), Frame("Erase0.png"));
  EXPECT_FALSE(cancel->isEnabled());
  form.ShowState(TRunState::Writing);
  EXPECT_EQ(Shown(form), Frame("FileToMedia0.png"));
  EXPECT_TRUE(cancel->isEnabled());
  // A phase change that is no erase leaves another animation alone.
  form.StartAnimation(QStringLiteral("pngAnimQuestion"));
  form.ShowState(TRunState::Preparing);
  EXPECT_EQ(Shown(form), Frame("Question0.png"));
}

}  // namespace
