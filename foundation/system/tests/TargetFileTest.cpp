// Which paths an image may be written to: new names and regular files, never a device,
// FIFO or folder, and no link another user left in a shared sticky folder.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>

#include "foundation/system/TargetFile.h"
#include "tests/support/QtPath.h"
#include "tests/support/TestEnvironment.h"

namespace {

namespace fs = std::filesystem;
using fenwix::test::MakeTempDir;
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
  EXPECT_EQ(TargetFileRefusal(Q(chained)), QStringLiteral("is a link of another user in a folder others can write"));
}

}  // namespace
