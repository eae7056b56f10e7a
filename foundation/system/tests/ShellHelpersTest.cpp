#include <gtest/gtest.h>

#include <QFileInfo>
#include <unistd.h>

#include "foundation/system/ShellHelpers.h"

TEST(ShellHelpers, FindProcessIdByNameMatchesWholeNames) {
  // This program's name is longer than the kernel's 15-character comm field.
  const int found = FindProcessIdByName("foundation_system_tests");
  ASSERT_GT(found, 0);
  EXPECT_EQ(GetProcessImagePath(found).section('/', -1), QStringLiteral("foundation_system_tests"));
  EXPECT_GT(FindProcessIdByName("FOUNDATION_SYSTEM_TESTS.exe"), 0);  // case and ".exe" ignored
  for (const char* part : {"foundation_system_test", "system_tests", "foundation", "tests"}) {
    EXPECT_EQ(FindProcessIdByName(part), -1) << part;  // contained is not enough
  }
  EXPECT_EQ(FindProcessIdByName(QString()), -1);
  EXPECT_EQ(GetProcessImagePath(static_cast<int>(::getpid())), QFileInfo("/proc/self/exe").canonicalFilePath());
}

TEST(ShellHelpers, NothingToOpen) {
  EXPECT_FALSE(ShellOpen(QString()));
  EXPECT_FALSE(OpenInExplorer(QString()));
}
