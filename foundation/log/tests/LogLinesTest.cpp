#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "foundation/log/Log.h"
#include "foundation/log/LogLines.h"
#include "foundation/log/tests/LogTestFiles.h"
#include "platform/base/QelError.h"
#include "tests/support/TestEnvironment.h"

namespace fs = std::filesystem;
using logtest::TextOf;

namespace {

TEST(LogLines, TheCrashLogIsAppendedToAndShownNewestFirst) {
  const fs::path folder = fenwix::test::MakeTempDir("crashshow");
  TCustomLog log;
  logtest::UseEngineFiles(log, folder);
  log.Start();
  for (const char* text : {"one", "two", "three"}) log.AddLog(LK_INFO, text);
  const std::string crash = logtest::CrashFileOf(folder, getpid());

  QStringList stored;
  for (const QString& line : logtest::ReadLogLines(crash)) stored << TextOf(line);
  ASSERT_EQ(stored.size(), 4);
  EXPECT_TRUE(stored[0].contains("Log session start"));
  EXPECT_EQ(stored.mid(1), (QStringList{"one", "two", "three"}));  // appended: oldest first

  QStringList shown;
  for (const QString& line : ReadCrashLogNewestFirst(QString::fromStdString(crash))) shown << TextOf(line);
  ASSERT_EQ(shown.size(), 4);
  EXPECT_EQ(shown.first(3), (QStringList{"three", "two", "one"}));
  EXPECT_TRUE(shown[3].contains("Log session start"));
  log.Stop();
}

TEST(LogLines, ARecordKeepsItsContinuedLinesInOrder) {
  const fs::path file = fenwix::test::MakeTempDir("crashblock") / "crash.log";
  fenwix::test::WriteFile(file,
                          "\xEF\xBB\xBF"
                          "2026-03-04 07:08:09\tInformation \tfirst\r\n"
                          "2026-03-04 07:08:10\tError       \ttwo lines\r\n"
                          "  and its second\r\n"
                          "2026-03-04 07:08:11\tCritical    \tlast\r\n");
  const QStringList shown = ReadCrashLogNewestFirst(QString::fromStdString(file.string()));
  ASSERT_EQ(shown.size(), 4);
  EXPECT_EQ(TextOf(shown[0]), "last");
  EXPECT_EQ(TextOf(shown[1]), "two lines");
  EXPECT_EQ(shown[2], "  and its second");
  EXPECT_EQ(TextOf(shown[3]), "first");

  EXPECT_THROW(ReadCrashLogNewestFirst(QString::fromStdString((file.parent_path() / "none.log").string())),
               EQelIoError);
}

}  // namespace
