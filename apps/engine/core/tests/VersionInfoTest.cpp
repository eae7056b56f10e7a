#include "apps/engine/core/VersionInfo.h"

#include <gtest/gtest.h>

#include "foundation/system/FileHelpers.h"
#include "tests/support/TestEnvironment.h"

namespace {

TEST(TVersionInfoText, PackingFloatsAndTablePath) {
  EXPECT_EQ(TCustomversion_Info::PackVersionText("5.0.0.16"), 0x05000010u);
  EXPECT_EQ(TCustomversion_Info::PackVersionText("5, 1, 63, 1023"), 0x0501FFFFu);
  EXPECT_EQ(TCustomversion_Info::PackVersionText("300.2"), 0x2C020000u);  // cut to 8 bits
  EXPECT_DOUBLE_EQ(TCustomversion_Info::VersionTextToFloat("5.0.0.16"), 5.0016);
  EXPECT_DOUBLE_EQ(TCustomversion_Info::VersionTextToFloat("4.25"), 4.25);
  EXPECT_DOUBLE_EQ(TCustomversion_Info::VersionTextToFloat("5, 0, 0, 16"), 5.0016);
  EXPECT_DOUBLE_EQ(TCustomversion_Info::VersionTextToFloat("7."), 7.0);
  EXPECT_DOUBLE_EQ(TCustomversion_Info::VersionTextToFloat("beta"), 0.0);
  EXPECT_EQ(TCustomversion_Info::StringTablePath(0x04B00409), "StringFileInfo\\040904b0\\");
}

TEST(TVersionInfoFiles, OwnRecordAndAFileWithout) {
  TCustomversion_Info own;  // the test binary carries the suite's version record
  EXPECT_TRUE(own.InfoLoaded());
  EXPECT_FALSE(own.FileVersion().isEmpty());
  EXPECT_EQ(own.FileVersionInt() >> 24, 5u);
  EXPECT_EQ(own.TranslationValue(), 0x04B00409u);
  EXPECT_GT(own.FileSize(), 0);
  EXPECT_EQ(own.CompanyName(), "Qel");

  TVersionInfo none;
  EXPECT_TRUE(none.FileName().isEmpty());
  EXPECT_FALSE(none.InfoLoaded());
  const auto plain = fenwix::test::ScratchDir() / "plain.txt";
  fenwix::test::WriteFile(plain, "no record here");
  none.SetFileName(QString::fromStdString(plain.string()));
  EXPECT_FALSE(none.InfoLoaded());
  EXPECT_EQ(none.FileVersion(), "");
  EXPECT_EQ(none.FileMajorVersion(), 0u);
  EXPECT_EQ(none.FileSize(), 14);
  none.SetFileName(GetModulePath(nullptr));
  EXPECT_TRUE(none.InfoLoaded());
}

}  // namespace
