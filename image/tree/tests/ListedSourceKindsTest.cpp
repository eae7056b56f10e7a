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

}  // namespace
