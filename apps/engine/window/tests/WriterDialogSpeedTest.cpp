// The writer dialog's speed box: Max first and by default, the run's own speed shown
// first when it names one, and only a speed the user picks taken as the dialog's.
#include <gtest/gtest.h>

#include <QComboBox>
#include <filesystem>
#include <functional>

#include "apps/engine/core/tests/RecorderDiscs.h"
#include "apps/engine/core/tests/StepRun.h"
#include "apps/engine/window/FrmSelectWriter.h"
#include "foundation/settings/FenwixSettings.h"
#include "tests/support/TestEnvironment.h"

namespace {

namespace fs = std::filesystem;

// The run's writer choice made in the dialog itself, as the user leaves it.
struct DialogWindow : TAnswerWindow {
  std::function<void(QComboBox&)> pick;
  QStringList shown;  // the speed box as it opened
  QString preselected;
  bool SelectWriter(TEngineRun& run) override {
    TFrm_SelectWriter form(run);
    form.FillWriters();
    for (int i = 0; i < form.CB_WriteSpeeds->count(); ++i) shown << form.CB_WriteSpeeds->itemText(i).trimmed();
    preselected = form.CB_WriteSpeeds->currentText().trimmed();
    if (pick) pick(*form.CB_WriteSpeeds);
    form.OkClick();
    return form.result() == QDialog::Accepted;
  }
};

TEST(WriterDialogSpeed, MaxByDefaultAndThePickWins) {
  const struct {
    const char* name;
    float setting;  // the project's speed when above 0
    QStringList args;
    const char* pick;  // the entry chosen; none leaves the box as it opened
    const char* preselected;
    const char* logLine;
  } cases[] = {
      {"nothing named", 0, {}, nullptr, "Max", "Writing speed from project: Max selected"},
      {"the project's kept", 8, {}, nullptr, "8x", "Writing speed from project: x8.0 selected"},
      {"Max over the project's", 8, {}, "Max", "8x", "Writing speed from writer selection dialog: Max selected"},
      {"the command line's", 0, {"WriteSpeed=6x"}, nullptr, "6x", "Writing speed from command line: x6.0 selected"},
      {"a pick over the command line",
       0,
       {"WriteSpeed=6x"},
       "12x",
       "6x",
       "Writing speed from writer selection dialog: x12.0 selected"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StartedLog log;
    fenwix::test::Recorder rec("dvd+r");
    const fs::path dir = fenwix::test::MakeTempDir("speedbox") / "Box";
    fenwix::test::WriteFile(dir / "a.txt", "a");
    DialogWindow window;
    QueuePoster poster;
    StepRun run(window, poster, QStringList{"tarvex"} + c.args, &rec.Drive());
    run.Settings().SetWd_TargetDvdFloatingSpeed(c.setting);
    window.Answers().Set(QStringLiteral("Folder"), QString::fromStdString(dir.string()));
    if (c.pick)
      window.pick = [&c](QComboBox& box) {
        box.setCurrentIndex(box.findText(QString::fromLatin1(c.pick), Qt::MatchStartsWith));
      };
    ASSERT_TRUE(run.Load());
    ASSERT_TRUE(run.ChooseDestination()) << log.All();
    EXPECT_EQ(window.shown, (QStringList{"Max", "16x", "12x", "8x", "6x", "4x", "2.4x"}));
    EXPECT_EQ(window.preselected, c.preselected);
    EXPECT_TRUE(log.Has(QString::fromLatin1(c.logLine))) << log.All();
  }
}

}  // namespace
