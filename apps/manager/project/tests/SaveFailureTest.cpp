// A save or hand-off that cannot be written whole gives the system's reason, and the
// file it was to replace stays as it was.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <QDir>
#include <csignal>
#include <cstring>

#include "apps/manager/project/tests/ProjectTestSupport.h"
#include "tests/support/TestEnvironment.h"

using namespace projecttest;

namespace {

// Writes past the file size limit fail part-way, as on a disk that fills up.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) : FOldHandler(std::signal(SIGXFSZ, SIG_IGN)) {
    ::getrlimit(RLIMIT_FSIZE, &FOld);
    rlimit limit = FOld;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &FOld);
    std::signal(SIGXFSZ, FOldHandler);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit FOld{};
  void (*FOldHandler)(int);
};

class SaveFailure : public ProjectFixture {};

TEST_F(SaveFailure, TheSystemsReasonIsGivenAndNothingIsLost) {
  const QString reason = QString::fromLocal8Bit(std::strerror(EFBIG));
  project->SetProjectMode(PROJECT_KIND_DATA);
  project->RootDir().AddEntry(Q(MakeFile(dir / "src/a.txt", "a")), {});
  const QString file = Q(dir / "p.fxc");
  ASSERT_TRUE(project->SaveToFile(file, false));
  ::chmod(file.toLocal8Bit().constData(), 0640);
  const std::string before = fenwix::test::ReadFile(dir / "p.fxc");

  project->SetProjectName(QString(200000, QLatin1Char('x')));
  project->SetHandOffFolder(Q(dir / "lists"));
  QDir().mkpath(Q(dir / "lists"));
  int started = 0;
  project->EngineStart = [&](const QString&, const QStringList&) { return ++started > 0; };
  {
    const FileSizeLimit limit(std::size_t{64} * 1024);
    EXPECT_FALSE(project->SaveToFile(file, false));
    EXPECT_TRUE(project->LastError().contains(reason)) << project->LastError().toStdString();
    EXPECT_FALSE(project->UpToDate());
    EXPECT_FALSE(project->StartWrite('E', QString()));
    EXPECT_TRUE(project->LastError().contains(reason)) << project->LastError().toStdString();
  }
  EXPECT_EQ(started, 0);
  EXPECT_EQ(fenwix::test::ReadFile(dir / "p.fxc"), before);
  EXPECT_EQ(QDir(Q(dir)).entryList(QDir::Files), QStringList{"p.fxc"}) << "no temporary is left";
  EXPECT_TRUE(QDir(Q(dir / "lists")).isEmpty());

  // Once there is room, the save goes through and keeps the file's permissions.
  ASSERT_TRUE(project->SaveToFile(file, false)) << project->LastError().toStdString();
  struct stat st {};
  ASSERT_EQ(::stat(file.toLocal8Bit().constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_GT(fenwix::test::ReadFile(dir / "p.fxc").size(), 200000u);
}

}  // namespace
