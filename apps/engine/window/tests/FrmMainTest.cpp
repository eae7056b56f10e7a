#include "apps/engine/window/FrmMain.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTreeView>

#include "apps/engine/core/Etr.h"
#include "apps/engine/window/tests/ModalCloser.h"
#include "foundation/log/Log.h"
#include "foundation/settings/FenwixSettings.h"
#include "platform/registry/Registry.h"
#include "tests/support/TestEnvironment.h"

namespace {

const QString kKey = QStringLiteral("\\Software\\Qel\\Fenwix\\5.0");

TEST(TFrmMain, ComponentsAndTheDetailsView) {
  TCustomLog log;
  log.Start();
  TFrmMain form(TCmdLine(QStringList{}), kKey);
  for (const char* name : {"MainPanel", "imAnim", "PB_Process", "LbTimeEstimation", "Lb_ShowLog", "BtCancel", "BtRetry",
                           "Panel_Log", "Lv", "Sb", "BfAskFolder", "FrmIsoProblem", "Localiser"})
    EXPECT_NE(form.findChild<QObject*>(name), nullptr) << name;
  // The time estimate is the run's, so that a run without a screen has it too.
  EXPECT_EQ(form.Run().TimeEstimate().DisplayPeriod(), 3000);
  EXPECT_EQ(form.Run().TimeEstimate().PollPeriod(), 7000);
  EXPECT_EQ(form.Run().TimeEstimate().NoEtrDelay(), 15000);
  EXPECT_EQ(form.findChild<QLabel*>("MainPanel")->text(), "Initializing engine...");
  EXPECT_TRUE(form.findChild<QPushButton*>("BtRetry")->isHidden());

  form.SetDetailedView(true);
  EXPECT_TRUE(form.DetailedView());
  EXPECT_GE(form.width(), 380);
  EXPECT_GE(form.height(), 320);
  EXPECT_EQ(form.minimumHeight(), 237);
  EXPECT_TRUE(form.findChild<QLabel*>("Lb_ShowLog")->text().contains("Hide details"));
  EXPECT_FALSE(form.findChild<QGroupBox*>("Panel_Log")->isHidden());

  form.SetDetailedView(false);
  EXPECT_EQ(form.minimumWidth(), 460);
  EXPECT_EQ(form.minimumHeight(), 199);
  EXPECT_EQ(form.maximumHeight(), 199);
  EXPECT_EQ(form.height(), 199);
  EXPECT_TRUE(form.findChild<QLabel*>("Lb_ShowLog")->text().contains("Show details"));
  EXPECT_TRUE(form.findChild<QStatusBar*>("Sb")->isHidden());
  EXPECT_FALSE(TFenwixSettings(kKey).Disp_ShowDetails());
}

TEST(TFrmMain, OneRunFromShowToClose) {
  TCustomLog log;
  log.Start();
  {
    fenwix::platform::Registry reg(fenwix::platform::HKEY_CURRENT_USER);
    ASSERT_TRUE(reg.OpenKey(kKey, true));
    reg.WriteBool("Disp_ShowDetails", true);
  }
  TFrmMain form(TCmdLine(QStringList{}), kKey);
  QString dialogTitle;
  RejectNextModal([&](QDialog& d) { dialogTitle = d.windowTitle(); });  // no list: the folder is asked, and refused
  form.show();
  for (int i = 0; i < 2000 && form.isVisible(); ++i) QApplication::processEvents(QEventLoop::AllEvents, 10);
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(dialogTitle, "Folder selection");
  EXPECT_TRUE(form.DetailedView());
  EXPECT_GT(form.findChild<QTreeView*>("Lv")->model()->rowCount(), 5);
  EXPECT_EQ(form.Run().CompletionStatus(), 2);
  fenwix::platform::Registry reg(fenwix::platform::HKEY_CURRENT_USER);
  ASSERT_TRUE(reg.OpenKeyReadOnly(kKey));
  EXPECT_EQ(reg.ReadInteger("CompletionStatus"), 2);
  EXPECT_GE(reg.ReadInteger("LVTimeWidth"), 140) << "at least the default, and as wide as its date and time";
  EXPECT_TRUE(reg.ValueExists("WinWidth"));
}

}  // namespace

namespace {

// A changed source file is asked with the problem dialog, whose "Do not ask next time"
// holds for the rest of the run.
TEST(TFrmMain, FileProblemDialogAndDoNotAsk) {
  TCustomLog log;
  log.Start();
  TFrmMain form(TCmdLine(QStringList{}), kKey);
  QString shown;
  RejectNextModal([&](QDialog& d) {
    shown = d.findChild<QLabel*>("LbFile")->text();
    d.findChild<QCheckBox*>("CkDontAsk")->setChecked(true);
  });
  EXPECT_FALSE(form.AskFileProblem("/src/b.bin", 1, true)) << "Abort";
  EXPECT_EQ(shown, "/src/b.bin");
  EXPECT_TRUE(form.AskFileProblem("/src/c.bin", 2, false)) << "not asked again: fixed";
}

}  // namespace
