// A project file's relative sources name files beside the project file, wherever the
// program that opens it was started.
#include <gtest/gtest.h>

#include <QDir>

#include "apps/manager/project/ProjectFileText.h"
#include "apps/manager/project/tests/ProjectTestSupport.h"
#include "tests/support/TestEnvironment.h"

using namespace projecttest;

namespace {

QString Canonical(const fs::path& p) { return QFileInfo(Q(p)).canonicalFilePath(); }

class RelativeSources : public ProjectFixture {
 protected:
  RelativeSources() : before(QDir::currentPath()) {
    // A decoy of each source in the current folder: it must never be taken.
    MakeFile(dir / "elsewhere/files/a.txt", "decoy");
    MakeFile(dir / "elsewhere/b.txt", "decoy");
    QDir::setCurrent(Q(dir / "elsewhere"));
  }
  ~RelativeSources() override { QDir::setCurrent(before); }
  QString before;
};

TEST_F(RelativeSources, ResolveAgainstTheListsFolder) {
  MakeFile(dir / "proj/files/a.txt", "a");
  MakeFile(dir / "b.txt", "b");
  MakeFile(dir / "abs.txt", "abs");
  fenwix::test::WriteFile(dir / "proj/p.fxc", ";type=0\r\nfiles/a.txt\r\n../b.txt\tup\\\r\n" + dir.string() +
                                                  "/abs.txt\r\nmissing.txt\r\n");
  ASSERT_TRUE(project->LoadFromFile(Q(dir / "proj/p.fxc")));
  QList<TManagerFileEntry*> files;
  project->RootDir().GetAllFiles(files, true);
  ASSERT_EQ(files.size(), 3);
  EXPECT_EQ(QFileInfo(files[0]->OriginalPath()).canonicalFilePath(), Canonical(dir / "proj/files/a.txt"));
  EXPECT_EQ(QFileInfo(files[1]->OriginalPath()).canonicalFilePath(), Canonical(dir / "abs.txt"));
  EXPECT_EQ(QFileInfo(files[2]->OriginalPath()).canonicalFilePath(), Canonical(dir / "b.txt"));
  ASSERT_EQ(project->SkippedFiles.size(), 1);
  EXPECT_TRUE(project->SkippedFiles[0].contains(QStringLiteral("/proj/missing.txt")))
      << project->SkippedFiles[0].toStdString();

  // An older list naming a project by a relative name.
  fenwix::test::WriteFile(dir / "proj/old_FILELIST.YXQ", "p.fxc\r\n");
  project = NewProject();
  ASSERT_TRUE(project->LoadFromFile(Q(dir / "proj/old_FILELIST.YXQ")));
  EXPECT_EQ(project->RootDir().FileCount(true), 3);
}

TEST(ResolveListSource, ImageSourcesAndAbsolutePaths) {
  const struct {
    const char* source;
    const char* base;
    const char* resolved;
  } cases[] = {
      {"a/b.txt", "/p", "/p/a/b.txt"},
      {"/abs/b.txt", "/p", "/abs/b.txt"},
      {"a.txt", "", "a.txt"},
      {"", "/p", ""},
      {"iso<img.iso>\\x\\y.txt", "/p", "iso</p/img.iso>\\x\\y.txt"},
      {"iso< /abs.iso >\\y.txt", "/p", "iso< /abs.iso >\\y.txt"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ResolveListSource(QString::fromLatin1(c.source), QString::fromLatin1(c.base)),
              QString::fromLatin1(c.resolved))
        << c.source;
}

}  // namespace
