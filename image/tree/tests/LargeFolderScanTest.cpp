// A folder large enough that its entries' status is read in slices on the task pool:
// every entry keeps its own status, in name order, links resolved as in a single loop.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "image/tree/tests/TreeFixture.h"
#include "tests/support/QtPath.h"
#include "tests/support/TestEnvironment.h"

namespace {

using namespace treetest;
using fenwix::test::MakeTempDir;
using fenwix::test::WriteFile;

std::string Numbered(int i) {
  std::string n = std::to_string(i);
  return "f" + std::string(4 - n.size(), '0') + n;
}

TEST(LargeFolderScan, EachEntryKeepsItsOwnStatusInNameOrder) {
  constexpr int kFiles = 300;
  const fs::path src = MakeTempDir("large") / "src";
  // Sizes differ per file: an entry given another's status shows a wrong size.
  for (int i = 0; i < kFiles; ++i) WriteFile(src / Numbered(i), std::string(static_cast<std::size_t>(i + 1), 'x'));
  fs::create_symlink(src / Numbered(6), src / "f0006-link");
  fs::create_symlink(src / "missing", src / "f0100-dangling");
  WriteFile(src / "f0200-dir" / "inner.txt", "inner");

  std::map<std::string, TSCAN_PROBLEM_KIND> problems;
  TImageTree tree;
  tree.IncludeIso = tree.IncludeJoliet = true;
  tree.OnScanProblem = [&](QObject*, TSCAN_PROBLEM_KIND k, const QString& p) { problems[p.toStdString()] = k; };
  tree.SetSourceRoot(Q(src));
  ASSERT_TRUE(tree.ScanSingle());

  const std::map<std::string, TSCAN_PROBLEM_KIND> expected{{(src / "f0100-dangling").string(), SPK_DANGLING_LINK}};
  EXPECT_EQ(expected, problems);
  const TDirEntry& root = tree.rootdir();
  ASSERT_EQ(kFiles + 1, root.FileCount());
  ASSERT_EQ(1, root.DirCount());
  EXPECT_EQ(QStringLiteral("f0200-dir"), root.Dir(0)->JolietName());
  int at = 0;
  for (int i = 0; i < kFiles; ++i, ++at) {
    const TFileEntry& f = *root.File(at);
    ASSERT_EQ(QString::fromStdString(Numbered(i)), f.JolietName()) << at;
    EXPECT_EQ(i + 1, f.Size()) << f.JolietName().toStdString();
    if (i == 6) {
      const TFileEntry& link = *root.File(++at);
      EXPECT_EQ(QStringLiteral("f0006-link"), link.JolietName());
      EXPECT_EQ(7, link.Size()) << "a link takes its target's status";
    }
  }
  ASSERT_EQ(1, root.Dir(0)->FileCount());
  EXPECT_EQ(5, root.Dir(0)->File(0)->Size());
}

}  // namespace
