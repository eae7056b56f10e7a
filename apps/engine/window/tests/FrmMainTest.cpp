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
  EXPECT_EQ(form.minimumWidth(), 380);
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
  EXPECT_EQ(reg.ReadInteger("LVTimeWidth"), 140);
  EXPECT_TRUE(reg.ValueExists("WinWidth"));
}

}  // namespace

namespace {

// With an answer file, the window answers every question from it and opens nothing.
TEST(TFrmMain, AnswerFileAnswersWithoutDialogs) {
  TCustomLog log;
  log.Start();
  const auto dir = fenwix::test::MakeTempDir("answers");
  fenwix::test::WriteFile(
      dir / "answers.txt",
      "Folder=/somewhere\nEraseMedia=No\nVideoDvd=yes\nImageFile=/out/disc.iso\nVolumeName=LABEL\n");
  TCmdLine cmd(QStringList{"-answers", QString::fromStdString((dir / "answers.txt").string())});
  cmd.SetValueSwitches({"answers"});
  TFrmMain form(cmd, kKey);
  ASSERT_NE(form.Answers(), nullptr);
  QString folder;
  EXPECT_TRUE(form.AskFolder(folder));
  EXPECT_EQ(folder, "/somewhere");
  EXPECT_EQ(form.Ask(TQuestion::EraseMedia, "erase?", true), TAnswer::No);
  EXPECT_EQ(form.Ask(TQuestion::VideoDvd, "dvd?", true), TAnswer::Yes);
  EXPECT_EQ(form.Ask(TQuestion::SizeLimit, "big?", false), TAnswer::Cancel);
  QString iso;
  EXPECT_TRUE(form.AskImageFile(iso));
  EXPECT_EQ(iso, "/out/disc.iso");
  QString label = "proposal";
  EXPECT_TRUE(form.AskText("Volume name", "Please enter a disc volume name", label));
  EXPECT_EQ(label, "LABEL");
}

// A changed source file: the answer file's FileProblem, else the image tree's choice
// (logged); without an answer file the problem dialog, whose "Do not ask next time"
// holds for the rest of the run.
TEST(TFrmMain, FileProblemAnsweredByTheFileOrTheDialog) {
  TCustomLog log;
  log.Start();
  const auto dir = fenwix::test::MakeTempDir("answers");
  fenwix::test::WriteFile(dir / "abort.txt", "FileProblem=Abort\n");
  fenwix::test::WriteFile(dir / "none.txt", "Folder=/somewhere\n");
  const auto headless = [&](const char* file) {
    TCmdLine cmd(QStringList{"-answers", QString::fromStdString((dir / file).string())});
    cmd.SetValueSwitches({"answers"});
    return std::make_unique<TFrmMain>(cmd, kKey);
  };
  auto aborting = headless("abort.txt");
  EXPECT_FALSE(aborting->AskFileProblem("/src/a.bin", 2, true));
  auto silent = headless("none.txt");
  EXPECT_TRUE(silent->AskFileProblem("/src/a.bin", 3, true));
  EXPECT_FALSE(silent->AskFileProblem("/src/a.bin", 3, false));
  EXPECT_FALSE(silent->AskFileProblem("/src/a.bin", 255, true)) << "as the dialog: no fix for an abort";
  bool logged = false;
  for (const TLogRecord& r : log.LogEvents().LockList())
    logged |= (r.Unlocalised.isEmpty() ? r.localised : r.Unlocalised).contains("does not answer FileProblem");
  EXPECT_TRUE(logged);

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
