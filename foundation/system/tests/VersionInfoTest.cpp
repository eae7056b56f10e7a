/*
 * Checks that this program's version reads the same through each way of naming it: an empty file
 * name, the module path and a null module handle. A file without a version record must answer
 * false and leave the caller's text alone. The Windows version queries are checked for a Linux
 * system.
 */
#include <gtest/gtest.h>

#include "foundation/system/FileHelpers.h"
#include "foundation/system/VersionInfo.h"
#include "foundation/system/WindowsVersion.h"
#include "tests/support/TestEnvironment.h"

TEST(VersionInfo, RunningProgramAndItsFile) {
  QString own, byFile;
  ASSERT_TRUE(GetFileVersionText(QString(), own));
  EXPECT_TRUE(own.startsWith("5.0.")) << own.toStdString();
  ASSERT_TRUE(GetFileVersionText(GetModulePath(), byFile));
  EXPECT_EQ(byFile, own);
  QString module;
  EXPECT_TRUE(GetModuleVersionText(nullptr, module));
  EXPECT_EQ(module, own);
  // The second argument is the answer for a file without a record, so "x" must not appear.
  EXPECT_EQ(GetDottedFileVersion(QString(), "x"), own);

  TFixedFileInfo info;
  ASSERT_TRUE(GetFixedFileInfo(GetModulePath(), info));
  EXPECT_EQ(info.dwSignature, 0xFEEF04BDu);
  // The upper 16 bits hold the major number, the lower the minor: 5.0.
  EXPECT_EQ(info.dwFileVersionMS, 5u << 16);
}

TEST(VersionInfo, FilesWithoutARecordAnswerFalse) {
  const auto dir = fenwix::test::MakeTempDir();
  fenwix::test::WriteFile(dir / "plain.txt", "no record here");
  for (const QString& file :
       {QString::fromStdString((dir / "plain.txt").string()), QString::fromStdString((dir / "none").string())}) {
    QString text = "unchanged";
    TFixedFileInfo info;
    EXPECT_FALSE(GetFileVersionText(file, text));
    EXPECT_EQ(text, QStringLiteral("unchanged"));
    EXPECT_FALSE(GetFixedFileInfo(file, info));
    EXPECT_EQ(GetDottedFileVersion(file, "1.0"), QStringLiteral("1.0"));
  }
}

TEST(VersionInfo, LinuxHasNoneOfTheWindowsFlags) {
  EXPECT_FALSE(IsWin2000() || IsWinXP() || IsWinVista() || IsWin7());
  EXPECT_TRUE(WindowsVersionName().startsWith("Linux")) << WindowsVersionName().toStdString();
}
