#include <gtest/gtest.h>

#include <QFileInfo>
#include <unistd.h>

#include "foundation/system/ShellHelpers.h"

TEST(ShellHelpers, FindProcessIdByNameMatchesWholeNames) {
  // This program's name is longer than the kernel's 15-character comm field.
  const QString self = QFileInfo(QFileInfo("/proc/self/exe").canonicalFilePath()).fileName();
  ASSERT_GT(self.size(), 15);
  // The process found may be another run of this program (a parallel test) that ends
  // at once, so its image path is not read; this process's path is checked below.
  EXPECT_GT(FindProcessIdByName(self), 0);
  EXPECT_GT(FindProcessIdByName(self.toUpper() + ".exe"), 0);  // case and ".exe" ignored
  for (const QString& part : {self.chopped(1), self.mid(1), self.section('_', 0, 0), self.section('_', -1)}) {
    EXPECT_EQ(FindProcessIdByName(part), -1) << part.toStdString();  // contained is not enough
  }
  EXPECT_EQ(FindProcessIdByName(QString()), -1);
  EXPECT_EQ(GetProcessImagePath(static_cast<int>(::getpid())), QFileInfo("/proc/self/exe").canonicalFilePath());
}
