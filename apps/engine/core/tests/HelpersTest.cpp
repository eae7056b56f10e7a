// The engine's small helpers: the follow-up start, the extension table and the sweep of
// the cache files left in the temporary folder.
#include <gtest/gtest.h>

#include <filesystem>

#include "apps/engine/core/EngineExtensions.h"
#include "apps/engine/core/RunProgram.h"
#include "apps/engine/core/tests/StepRun.h"
#include "apps/manager/project/ExtensionFilter.h"
#include "foundation/settings/FenwixSettings.h"
#include "tests/support/TestEnvironment.h"

namespace {

TEST(RunProgram, UnstartableCommandLeavesNoProcess) {
  TProcessInformation info;
  // A value set beforehand shows that a failed start resets the id to 0 rather than leaving an old
  // one.
  info.ProcessId = 42;
  EXPECT_FALSE(RunProgram("/nonexistent/program --flag", 10000, true, &info));
  EXPECT_EQ(info.ProcessId, 0);
  EXPECT_FALSE(RunProgram("", 10000, true, &info));
  // The same record is reused after two failures and gets a real id on success.
  EXPECT_TRUE(RunProgram("/bin/true", 10000, true, &info));
  EXPECT_GT(info.ProcessId, 0);
}

TEST(EngineExtensions, KindsPerEntry) {
  TExtensionFilter filter;
  RegisterFileExtensions(filter);
  ASSERT_EQ(filter.group_count(), 1);
  EXPECT_EQ(filter.group(0)->Description, "General");
  // The whole set of kinds is compared, so a missing or an extra kind fails; upper case in a.VOB
  // makes no difference.
  const struct {
    const char* file;
    std::initializer_list<int> kinds;
  } cases[] = {{"a.mp3", {3}},    {"a.wav", {3}},    {"a.mkv", {2}},    {"a.m2ts", {2}},
               {"a.mp4", {3, 2}}, {"a.ogg", {3, 2}}, {"a.m4a", {3, 2}}, {"a.ram", {3, 2}},
               {"a.VOB", {2, 6}}, {"a.aob", {6}},    {"a.mkb", {6}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(filter.GetExtensionTypes(c.file), MakeExtensionTypes(c.kinds));
  }
  EXPECT_FALSE(filter.Matches("a.bdmv"));
  // The mask is wider than kind 3: vob, of kinds 2 and 6, is in it, while aob, of kind 6 alone, is
  // not.
  const QString mask = AudioFileMask(filter);
  EXPECT_TRUE(mask.contains("*.mp3"));
  EXPECT_TRUE(mask.contains("*.vob"));
  EXPECT_FALSE(mask.contains("*.aob"));
}

// Names ending ".cac" and two characters, in any case, go; nothing else does, nor any
// cache file outside the temporary folder.
TEST(CacheGarbage, OnlyCacheFilesOfTheTemporaryFolderGo) {
  namespace fs = std::filesystem;
  StartedLog log;
  const fs::path temp = fenwix::test::MakeTempDir("temp"), other = fenwix::test::MakeTempDir("other");
  // Exactly two characters must follow .cac, and dots count too, so x.cac.. goes while a.cac1 and
  // a.cac012 stay with one and three.
  const char* gone[] = {"a.cac01", "B.CACxy", "x.cac.."};
  const char* kept[] = {"a.cac1", "a.cac012", "a.txt", "cac01", "a.cab01"};
  for (const char* name : gone) fenwix::test::WriteFile(temp / name, "x");
  for (const char* name : kept) fenwix::test::WriteFile(temp / name, "x");
  fenwix::test::WriteFile(other / "c.cac01", "x");
  TAnswerWindow window;
  QueuePoster poster;
  StepRun run(window, poster, {});
  run.Settings().SetWe_TempFolder(QString::fromStdString(temp.string()));
  // The file passed in lies outside the configured temporary folder, so it has to survive the
  // call.
  run.CleanCacheGarbage(QString::fromStdString((other / "c.cac01").string()));
  EXPECT_TRUE(fs::exists(other / "c.cac01"));
  // Naming one cache file in the temporary folder sweeps all matches there, not just that one,
  // hence the 3 files in the log.
  run.CleanCacheGarbage(QString::fromStdString((temp / "a.cac01").string()));
  for (const char* name : gone) EXPECT_FALSE(fs::exists(temp / name)) << name;
  for (const char* name : kept) EXPECT_TRUE(fs::exists(temp / name)) << name;
  EXPECT_TRUE(log.HasStart("Cache garbage cleaned: 3 files")) << log.Lines().join(u'\n').toStdString();
}

}  // namespace
