#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>

#include "platform/ipc/LockFiles.h"
#include "platform/ipc/NamedMutex.h"
#include "platform/ipc/RuntimeFolder.h"
#include "tests/support/TestEnvironment.h"

using namespace fenwix::platform;
namespace fs = std::filesystem;

TEST(LockFiles, NamesBecomeSafeFileNames) {
  const struct {
    QString name;
    std::string file;
  } cases[] = {
      {"XRBT_00000045", "XRBT_00000045"},
      {"FENWIXCD_RUNNING", "FENWIXCD_RUNNING"},
      {"a/b", "a%2Fb"},
      {"a%2Fb", "a%252Fb"},
      {"..", "%2E%2E"},
      {"C:\\x y", "C%3A%5Cx%20y"},
      {QString::fromUtf8("\xC3\x84"), "%C3%84"},
  };
  for (const auto& c : cases) EXPECT_EQ(LockFileName(c.name), c.file) << c.name.toStdString();

  const QString longA = QString(1000, 'a');
  const QString longB = QString(999, 'a') + "b";
  const std::string a = LockFileName(longA);
  EXPECT_LE(a.size(), 200u);
  EXPECT_NE(a, LockFileName(longB));
  EXPECT_NE(LockFileName(QString(40, '/') + "x"), LockFileName(QString(40, '/') + "y"));
}

TEST(LockFiles, AwkwardNamesGiveDistinctMutexesInsideTheLocksFolder) {
  const fs::path locks = RuntimeFolderPath(RuntimePart::Locks);
  ASSERT_FALSE(locks.empty());
  const QString names[] = {"a/b",
                           "a_b",
                           "a%2Fb",
                           "../../escape",
                           "..",
                           ".",
                           "/",
                           "C:\\temp\\x",
                           QString(1000, 'n'),
                           QString(999, 'n') + "o",
                           QString(300, '/')};
  std::vector<std::unique_ptr<NamedMutex>> held;
  for (const QString& n : names) {
    bool exists = true;
    held.push_back(NamedMutex::Create(n, true, &exists));
    ASSERT_NE(held.back(), nullptr) << n.toStdString();
    EXPECT_FALSE(exists) << n.toStdString();
  }
  for (const auto& entry : fs::directory_iterator(locks)) EXPECT_TRUE(entry.is_regular_file()) << entry.path();
  std::set<std::string> top;
  for (const auto& entry : fs::directory_iterator(locks.parent_path())) top.insert(entry.path().filename());
  EXPECT_EQ(top, (std::set<std::string>{"broadcast", "locks"}));
  EXPECT_FALSE(fs::exists(locks.parent_path().parent_path() / "escape"));
  for (auto& m : held) EXPECT_TRUE(m->Release());
}

TEST(RuntimeFolder, LivesInThePrivateRuntimeDirAndRejectsSharedFolders) {
  const fs::path runtime = std::getenv("XDG_RUNTIME_DIR");
  const fs::path locks = RuntimeFolderPath(RuntimePart::Locks);
  EXPECT_EQ(locks, runtime / "fenwix" / "locks");
  for (const fs::path& p : {locks, locks.parent_path(), RuntimeFolderPath(RuntimePart::Broadcast)}) {
    struct stat st {};
    ASSERT_EQ(::lstat(p.c_str(), &st), 0) << p;
    EXPECT_EQ(st.st_mode & 07777, 0700u) << p;
  }

  const fs::path dir = fenwix::test::MakeTempDir("rt");
  fs::create_directory(dir / "open");
  fs::permissions(dir / "open", fs::perms(0755), fs::perm_options::replace);
  fs::create_directory(dir / "private");
  fs::permissions(dir / "private", fs::perms(0700), fs::perm_options::replace);
  fs::create_directory_symlink(dir / "private", dir / "link");
  fenwix::test::WriteFile(dir / "file", "x");

  const auto opens = [&](const char* name, bool create) {
    const int fd = OpenPrivateFolder(AT_FDCWD, (dir / name).string(), create);
    if (fd >= 0) ::close(fd);
    return fd >= 0;
  };
  EXPECT_TRUE(opens("private", false));
  EXPECT_FALSE(opens("open", false));
  EXPECT_FALSE(opens("open", true));
  EXPECT_FALSE(opens("link", false));
  EXPECT_FALSE(opens("file", false));
  EXPECT_FALSE(opens("missing", false));
  EXPECT_TRUE(opens("made", true));
  EXPECT_EQ(fs::status(dir / "made").permissions(), fs::perms::owner_all);
}
