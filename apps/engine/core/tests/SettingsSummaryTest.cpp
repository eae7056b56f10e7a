// The settings summary of a run says what the run builds, not what a setting would
// have asked of another kind of project.
#include <gtest/gtest.h>

#include "apps/engine/core/tests/RecorderDiscs.h"
#include "apps/engine/core/tests/StartedLog.h"
#include "apps/engine/core/tests/StepRun.h"
#include "foundation/settings/FenwixSettings.h"
#include "tests/support/TestEnvironment.h"

namespace {

using fenwix::test::Recorder;

QStringList SummaryOfAFolderRun(bool useMultisession, bool includeUdf) {
  StartedLog log;
  Recorder rec("dvd+r");
  TAnswerWindow window;
  QueuePoster poster;
  StepRun run(window, poster, QStringList{}, &rec.Drive());
  run.Settings().SetMs_UseMultisession(useMultisession);
  run.Settings().SetFs_IncludeUdf(includeUdf);
  const auto dir = fenwix::test::MakeTempDir("project") / "Holiday";
  fenwix::test::WriteFile(dir / "a.txt", "a");
  window.Answers().Set(QStringLiteral("Folder"), QString::fromStdString(dir.string()));
  window.Answers().Set(QStringLiteral("Writer"), QStringLiteral("R"));
  EXPECT_TRUE(run.LoadProject());
  EXPECT_TRUE(run.ChooseDestination());
  return log.Lines();
}

TEST(SettingsSummary, AFolderRunWritesOneClosedSessionWhateverTheMultisessionSetting) {
  for (const bool setting : {false, true}) {
    const QStringList lines = SummaryOfAFolderRun(setting, false);
    EXPECT_TRUE(lines.contains("[ ] Create/Continue multisession media")) << lines.join('\n').toStdString();
    EXPECT_FALSE(lines.contains("[X] Create/Continue multisession media")) << setting;
    EXPECT_FALSE(lines.join('\n').contains("Import existing data")) << setting;
  }
}

TEST(SettingsSummary, UdfLineNamesTheRevisionBuilt) {
  const QStringList with = SummaryOfAFolderRun(false, true);
  EXPECT_TRUE(with.contains("[X] Include UDF Filesystem (revision : 1.02)")) << with.join('\n').toStdString();
  const QStringList without = SummaryOfAFolderRun(false, false);
  EXPECT_TRUE(without.contains("[ ] Include UDF Filesystem")) << without.join('\n').toStdString();
}

}  // namespace
