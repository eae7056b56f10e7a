// Each listed source is looked at once: a file (or a link to one) is added with its
// status, a folder (or a link to one) is scanned, and anything else is left out
// without stopping the rest of the list.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/system/DateTime.h"
#include "image/tree/tests/TreeFixture.h"
#include "tests/support/QtPath.h"
#include "tests/support/TestEnvironment.h"

namespace {

using namespace treetest;
using fenwix::test::MakeTempDir;
using fenwix::test::WriteFile;

TEST(ScanList, EachSourceKindIsTakenOrLeftOut) {
  const fs::path dir = MakeTempDir("kinds");
  WriteFile(dir / "plain.txt", "12345");
  WriteFile(dir / "target.txt", "1234567");
  WriteFile(dir / "folder" / "inner.txt", "in");
  WriteFile(dir / ".hidden", "h");
  fs::create_symlink(dir / "target.txt", dir / "link.txt");
  fs::create_directory_symlink(dir / "folder", dir / "linked");
  fs::create_symlink(dir / "gone", dir / "dangling");
  fs::create_symlink("/dev/null", dir / "device");
  ASSERT_EQ(0, ::mkfifo((dir / "fifo").c_str(), 0600));
  const auto line = [&](const char* name, const char* folder) { return Q(dir / name) + "\t" + folder; };

  TImageTree tree;
  tree.IncludeIso = tree.IncludeJoliet = true;
  tree.IncludeHidden = false;
  const QStringList list{line("plain.txt", "\\F"), line("link.txt", "\\F"), line("dangling", "\\F"),
                         line("device", "\\F"),    line("fifo", "\\F"),     line("missing", "\\F"),
                         line(".hidden", "\\F"),   line("linked", "\\D"),   line("folder", "\\E")};
  ASSERT_TRUE(tree.ScanList(list, false, false));

  const TFileEntry* plain = tree.FindMediaFile("\\F\\plain.txt");
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->Size(), 5);
  struct stat st {};
  ASSERT_EQ(0, ::stat((dir / "plain.txt").c_str(), &st));
  QDateTime modified = DateTimeToQDateTime(plain->UTCModificationTime());
  modified.setTimeSpec(Qt::UTC);
  EXPECT_EQ(modified.toSecsSinceEpoch(), st.st_mtime);
  // A link is written as the file it leads to.
  const TFileEntry* link = tree.FindMediaFile("\\F\\link.txt");
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(link->Size(), 7);
  EXPECT_NE(tree.FindMediaFile("\\D\\linked\\inner.txt"), nullptr);
  EXPECT_NE(tree.FindMediaFile("\\E\\folder\\inner.txt"), nullptr);
  EXPECT_EQ(tree.TotalFilecount(), 4);
}

// Files listed into one folder keep the path of the folder they came from only once;
// whatever mix of source folders and new names a list has, each entry still leads to
// its own source, and 7-Zip reads each file's bytes back under its image name.
TEST(ScanList, FilesSharingAFolderLeadToTheirOwnSources) {
  const fs::path dir = MakeTempDir("shared");
  WriteFile(dir / "a" / "x.txt", "from a");
  WriteFile(dir / "b" / "x2.txt", "from b");
  WriteFile(dir / "a" / "z.txt", "z under a new name");
  WriteFile(dir / "a" / "w.txt", "w elsewhere");
  const struct {
    const char *source, *folder, *newName, *mediaPath, *content;
  } rows[] = {
      {"a/x.txt", "\\F", "", "\\F\\x.txt", "from a"},
      {"b/x2.txt", "\\F", "", "\\F\\x2.txt", "from b"},
      {"a/z.txt", "\\F", "renamed.txt", "\\F\\renamed.txt", "z under a new name"},
      {"a/w.txt", "\\G", "", "\\G\\w.txt", "w elsewhere"},
  };
  QStringList list;
  for (const auto& r : rows) list << Q(dir / r.source) + "\t" + r.folder + "\t" + r.newName;

  TImageTree tree;
  tree.IncludeIso = tree.IncludeJoliet = true;
  ASSERT_TRUE(tree.ScanList(list, false, true));
  for (const auto& r : rows) {
    SCOPED_TRACE(r.source);
    const TFileEntry* f = tree.FindMediaFile(QString::fromLatin1(r.mediaPath));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->OriginalFilePath(), Q(dir / r.source));
  }
  const fs::path image = dir / "shared.iso";
  ASSERT_GT(BuildImage(tree, image), 0);
  const fs::path out = dir / "out";
  const ToolResult z = RunTool("7z", {"x", "-tiso", "-o" + Q(out), Q(image)}, ToolOptions().MergeErr());
  ASSERT_EQ(z.code, 0) << z.out;
  for (const auto& r : rows) {
    QString inImage = QString::fromLatin1(r.mediaPath).mid(1);
    inImage.replace(QLatin1Char('\\'), QLatin1Char('/'));
    EXPECT_EQ(fenwix::test::ReadFile(out / inImage.toStdString()), r.content) << r.source;
  }
}

}  // namespace
