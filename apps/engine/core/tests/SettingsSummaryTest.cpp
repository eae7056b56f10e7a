// The settings summary of a run says what the run builds, not what a setting would
// have asked of another kind of project.
#include <gtest/gtest.h>

#include "apps/engine/core/tests/RecorderDiscs.h"
#include "apps/engine/core/tests/StartedLog.h"
#include "apps/engine/core/tests/StepRun.h"
#include "foundation/settings/FenwixSettings.h"
#include "tests/support/RunTool.h"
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
  EXPECT_TRUE(run.Load());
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

// The audio CD's tracks are built without a compressor: the summary says so even when
// the setting asks for one.
TEST(SettingsSummary, AnAudioCdClaimsNoCompressor) {
  StartedLog log;
  Recorder rec("cd-r");
  TAnswerWindow window;
  QueuePoster poster;
  StepRun run(window, poster, QStringList{}, &rec.Drive());
  run.Settings().SetAud_AutoAdjust(true);
  run.Settings().SetAud_SoundLevel(-18);
  const auto dir = fenwix::test::MakeTempDir("project") / "Tones";
  std::filesystem::create_directories(dir);
  ASSERT_EQ(fenwix::test::RunTool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "sine=duration=61", "-ac", "2",
                                   (dir / "tone.wav").string()})
                .code,
            0);
  window.Answers().Set(QStringLiteral("Folder"), QString::fromStdString(dir.string()));
  window.Answers().Set(QStringLiteral("Writer"), QStringLiteral("R"));
  window.Answers().Set(QStringLiteral("AudioCd"), QStringLiteral("Yes"));
  ASSERT_TRUE(run.Load());
  ASSERT_TRUE(run.ChooseDestination());
  const QStringList lines = log.Lines();
  EXPECT_TRUE(lines.contains("[ ] Sound compressor (adjust loudness)")) << lines.join('\n').toStdString();
  EXPECT_FALSE(lines.join('\n').contains("-> -18db")) << lines.join('\n').toStdString();
}

}  // namespace
