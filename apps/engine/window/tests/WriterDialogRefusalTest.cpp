// The writer dialog shows why the run refused its OK, with the sizes of a disc too
// small, and keeps it shown once the refusal opened the tray; Escape is a logged cancel.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <filesystem>

#include "apps/engine/core/tests/StepRun.h"
#include "apps/engine/window/FrmSelectWriter.h"
#include "apps/manager/project/FenwixProject.h"
#include "drive/write/tests/WriteTestSupport.h"
#include "tests/support/TestEnvironment.h"

namespace {

namespace fs = std::filesystem;
using fenwix::test::Recorder;

struct RefusalDialog {
  StartedLog log;
  TAnswerWindow window;
  QueuePoster poster;
  Recorder rec;
  std::unique_ptr<StepRun> run;
  std::unique_ptr<TFrm_SelectWriter> form;

  explicit RefusalDialog(const std::string& medium) : rec(medium) {
    const fs::path dir = fenwix::test::MakeTempDir("project") / "Holiday";
    fenwix::test::WriteFile(dir / "a.txt", "a");
    run = std::make_unique<StepRun>(window, poster, QStringList{}, &rec.Drive());
    window.Answers().Set(QStringLiteral("Folder"), QString::fromStdString(dir.string()));
    EXPECT_TRUE(run->Load());
    form = std::make_unique<TFrm_SelectWriter>(*run);
  }
};

TEST(WriterDialogRefusal, ATooSmallDiscShowsTheSizes) {
  RefusalDialog d("cd-r");
  d.run->SetRequiredSize(int64_t(900) << 20);
  d.form->FillWriters();
  d.form->OkClick();
  EXPECT_NE(d.form->result(), QDialog::Accepted);
  const QString hint = d.form->BHint->text();
  EXPECT_TRUE(hint.startsWith("<b>This media doesn't have enough free space.</b>")) << hint.toStdString();
  EXPECT_TRUE(hint.contains("Required: 900 Mb.")) << hint.toStdString();
  EXPECT_TRUE(hint.contains("missing: ")) << hint.toStdString();
  EXPECT_FALSE(hint.contains("tray opened")) << hint.toStdString();
  // The refusal opened the tray; the next look keeps the reason on top.
  d.form->Poll();
  EXPECT_TRUE(d.form->BHint->text().startsWith("<b>This media doesn't have enough free space.</b>"))
      << d.form->BHint->text().toStdString();
}

TEST(WriterDialogRefusal, EscapeIsALoggedCancel) {
  RefusalDialog d("dvd+r");
  d.form->FillWriters();
  d.form->show();
  QTest::keyClick(d.form.get(), Qt::Key_Escape);
  EXPECT_EQ(d.form->result(), QDialog::Rejected);
  EXPECT_TRUE(d.log.Contains(QStringLiteral("Process cancelled"))) << d.log.All();
}

TEST(WriterDialogRefusal, ADriveThatNamesItsLetterIsListedOnce) {
  RefusalDialog d("dvd+r");
  struct NamedRun : StepRun {
    using StepRun::StepRun;
    std::vector<std::pair<char, QString>> Writers(bool) override {
      return {{'R', QStringLiteral("[R] QEL Virtual recorder 1.0")}};
    }
  };
  TAnswerWindow window;
  NamedRun run(window, d.poster, QStringList{}, &d.rec.Drive());
  TFrm_SelectWriter form(run);
  form.FillWriters();
  EXPECT_EQ(form.cb_Writers->itemText(0), "[R] QEL Virtual recorder 1.0");
}

}  // namespace
