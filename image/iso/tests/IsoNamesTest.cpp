#include <gtest/gtest.h>

#include "image/iso/IsoNames.h"

namespace {

struct NameCase {
  const char* name;
  bool level1;
  bool relaxed;
  const char* expected;
};

TEST(IsoNames, FileNames) {
  const NameCase cases[] = {
      {"Read Me.Text;1", false, true, "READ_ME.TEXT"},
      {"Read Me.Text;1", true, true, "READ_ME.TEX"},
      {"archive.tar.gz", false, true, "ARCHIVE_TAR.GZ"},
      {"archive.tar.gz", true, true, "ARCHIVE_.GZ"},
      {"README;1", false, true, "README_1"},
      {"README;12", false, true, "README_12"},
      {"a-b~c#d.txt", false, true, "A-B~C#D.TXT"},
      {"a-b~c#d.txt", false, false, "A_B_C_D.TXT"},
      {"\xC3\xA9t\xC3\xA9.doc", false, true, "_T_.DOC"},
      {"noext", false, true, "NOEXT"},
      {"x.verylongextension", false, true, "X.VERYLONG"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(QByteArray(c.expected), MakeIsoFileName(QString::fromUtf8(c.name), c.level1, c.relaxed))
        << c.name << (c.level1 ? " 8.3" : " long");

  EXPECT_EQ(QByteArray(31, 'A'), MakeIsoFileName(QString(40, 'a'), false, true));
  EXPECT_EQ(QByteArray(31, 'A'), MakeIsoFileName(QString(32, 'a'), false, true));
  EXPECT_EQ(QByteArray(31, 'A'), MakeIsoFileName(QString(31, 'a'), false, true));
  EXPECT_EQ(QByteArray(27, 'A') + ".TXT", MakeIsoFileName(QString(40, 'a') + ".txt", false, true));
}

TEST(IsoNames, FolderNames) {
  const NameCase cases[] = {
      {"Version 1.5", false, true, "VERSION_1"},
      {"Program Files", true, true, "PROGRAM_"},
      {"folder;1", false, true, "FOLDER_1"},
      {"a.b.c", false, true, "A_B"},
      // A leading "." is no extension: hidden folders keep a name.
      {".git", false, true, "_GIT"},
      {".config", true, true, "_CONFIG"},
      {".a.b", false, true, "_A"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(QByteArray(c.expected), MakeIsoDirName(QString::fromUtf8(c.name), c.level1, c.relaxed)) << c.name;
  EXPECT_EQ(QByteArray(31, 'D'), MakeIsoDirName(QString(45, 'd'), false, true));
}

TEST(IsoNames, BeyondTheBmpBecomesOneUnderscore) {
  const QString emoji = QString::fromUtf8(
      "a\xF0\x9F\x98\x80"
      "b");
  ASSERT_EQ(4, emoji.size());
  EXPECT_EQ(QStringLiteral("a_b"), ReplaceBeyondBmp(emoji));
  EXPECT_EQ(QStringLiteral("x_y"),
            ReplaceBeyondBmp(QStringLiteral("x") + QChar(0xD800) + QStringLiteral("y")));  // lone surrogate
  EXPECT_EQ(QString::fromUtf8("\xC3\xA9\xE6\x97\xA5"), ReplaceBeyondBmp(QString::fromUtf8("\xC3\xA9\xE6\x97\xA5")));
}

}  // namespace
