// Which paths an image may be written to: new names and regular files, never a device,
// FIFO or folder, and no link another user left in a shared sticky folder.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/system/TargetFile.h"
#include "platform/base/QelError.h"
#include "tests/support/QtPath.h"
#include "tests/support/TestEnvironment.h"

namespace {

namespace fs = std::filesystem;
using fenwix::test::MakeTempDir;
using fenwix::test::ReadFile;
using fenwix::test::WriteFile;

constexpr uid_t kOtherUser = 65534;

TEST(TargetFile, KindsOfTarget) {
  const fs::path dir = MakeTempDir("targets");
  WriteFile(dir / "old.iso", "old");
  ASSERT_EQ(0, ::mkfifo((dir / "fifo").c_str(), 0600));
  fs::create_directory(dir / "folder");
  fs::create_symlink(dir / "old.iso", dir / "to-file");
  fs::create_symlink("to-file", dir / "to-link");
  fs::create_symlink(dir / "folder", dir / "to-folder");
  fs::create_symlink(dir / "gone", dir / "dangling");
  fs::create_symlink(dir / "loop-b", dir / "loop-a");
  fs::create_symlink(dir / "loop-a", dir / "loop-b");
  // A device node of our own where we may make one, else the system's.
  fs::path device = "/dev/null";
  if (::mknod((dir / "device").c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0) device = dir / "device";
  const struct {
    fs::path path;
    const char* refusal;  // empty: may be written
  } cases[] = {
      {dir / "new.iso", ""},
      {dir / "old.iso", ""},
      {dir / "to-file", ""},
      {dir / "to-link", ""},
      {dir / "fifo", "is a FIFO, not a regular file"},
      {dir / "folder", "is a folder, not a regular file"},
      {dir / "to-folder", "is a folder, not a regular file"},
      {dir / "dangling", "is a link to nothing, not a regular file"},
      {dir / "loop-a", "is a chain of too many links"},
      {device, "is a character device, not a regular file"},
  };
  for (const auto& c : cases) EXPECT_EQ(TargetFileRefusal(Q(c.path)), QString::fromLatin1(c.refusal)) << c.path;
}

// The kernel's protected_symlinks rule, kept even where the system has it off.
TEST(TargetFile, ForeignLinkInASharedStickyFolderIsNotFollowed) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a link to another user needs root";
  const fs::path base = MakeTempDir("sticky");
  WriteFile(base / "victim" / "passwd", "root:x:0:0");
  const fs::path shared = base / "tmp";
  fs::create_directory(shared);
  ASSERT_EQ(0, ::chmod(shared.c_str(), 01777));
  const fs::path foreign = shared / "out.iso";
  fs::create_symlink(base / "victim" / "passwd", foreign);
  ASSERT_EQ(0, ::lchown(foreign.c_str(), kOtherUser, kOtherUser));
  EXPECT_EQ(TargetFileRefusal(Q(foreign)), QStringLiteral("is a link of another user in a folder others can write"));

  // Our own link there is followed, and so is a foreign link outside a sticky folder or
  // one made by the folder's owner.
  const fs::path own = shared / "own.iso";
  fs::create_symlink(base / "victim" / "passwd", own);
  EXPECT_EQ(TargetFileRefusal(Q(own)), QString());
  ASSERT_EQ(0, ::chmod(shared.c_str(), 0777));
  EXPECT_EQ(TargetFileRefusal(Q(foreign)), QString());
  ASSERT_EQ(0, ::chmod(shared.c_str(), 01777));
  ASSERT_EQ(0, ::chown(shared.c_str(), kOtherUser, kOtherUser));
  EXPECT_EQ(TargetFileRefusal(Q(foreign)), QString());
  // A chain is checked link by link.
  ASSERT_EQ(0, ::chown(shared.c_str(), 0, 0));
  const fs::path chained = base / "chained.iso";
  fs::create_symlink(foreign, chained);
  const QString throughForeign =
      QStringLiteral("is reached through the link \"%1\" of another user in a folder others can write").arg(Q(foreign));
  EXPECT_EQ(TargetFileRefusal(Q(chained)), throughForeign);

  // A folder on the way is held to the same rule: a foreign link to our own folder.
  WriteFile(base / "mine" / "out.iso", "root's image");
  const fs::path sub = shared / "sub";
  fs::create_directory_symlink(base / "mine", sub);
  ASSERT_EQ(0, ::lchown(sub.c_str(), kOtherUser, kOtherUser));
  const QString throughSub =
      QStringLiteral("is reached through the link \"%1\" of another user in a folder others can write").arg(Q(sub));
  EXPECT_EQ(TargetFileRefusal(Q(sub / "out.iso")), throughSub);
  EXPECT_EQ(TargetFileRefusal(Q(sub / "deeper" / ".." / "new.iso")), throughSub);
  try {
    TTargetFile refused(Q(sub / "out.iso"));
    ADD_FAILURE() << "a write through a foreign link was let through";
  } catch (const EQelIoError& e) {
    EXPECT_EQ(QString::fromUtf8(e.what()), "it " + throughSub);
  }
  EXPECT_EQ(ReadFile(base / "mine" / "out.iso"), "root's image");
}

std::vector<std::string> Names(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The file is made beside the target and takes its place only on Commit; a link to a
// file keeps leading to it, and the replaced file's permissions stay.
TEST(TargetFile, WrittenBesideAndPutInPlace) {
  const fs::path dir = MakeTempDir("target-write");
  WriteFile(dir / "old.iso", "old");
  ASSERT_EQ(0, ::chmod((dir / "old.iso").c_str(), 0640));
  fs::create_symlink("old.iso", dir / "link.iso");
  {
    TTargetFile abandoned(Q(dir / "old.iso"));
    abandoned.Write("half", 4);
  }
  EXPECT_EQ(ReadFile(dir / "old.iso"), "old");
  EXPECT_EQ(Names(dir), (std::vector<std::string>{"link.iso", "old.iso"})) << "no temporary is left";

  TTargetFile replaced(Q(dir / "link.iso"));
  replaced.Write("new image", 9);
  replaced.Commit();
  EXPECT_TRUE(fs::is_symlink(dir / "link.iso"));
  EXPECT_EQ(ReadFile(dir / "old.iso"), "new image");
  struct stat st {};
  ASSERT_EQ(0, ::stat((dir / "old.iso").c_str(), &st));
  EXPECT_EQ(st.st_mode & 07777, 0640u);

  fs::create_directory(dir / "sub");
  TTargetFile made(Q(dir / "sub" / ".." / "new.iso"));
  made.Write("x", 1);
  EXPECT_THROW(TTargetFile(Q(dir / "missing" / "new.iso")), EQelIoError);
  EXPECT_THROW(TTargetFile(Q(dir / "old.iso" / "new.iso")), EQelIoError);
}

}  // namespace
