/*
 * Exercises the long-path file calls on real temporary folders: prefix conversion, opening,
 * queries, copying and creating folders. The deepest test builds a path beyond PATH_MAX and passes
 * it through those calls in turn, creating the folders first, then copying a file in, then reading
 * it back. Such a tree is too deep to remove by whole paths, so RemoveTreeAt goes down it by
 * folder descriptors at the end of that test.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <cerrno>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

#include "foundation/system/FileHelpers.h"
#include "foundation/system/LongPath.h"
#include "tests/support/QtPath.h"
#include "tests/support/TestEnvironment.h"

namespace {

// Removes a tree too deep for whole-path calls, one folder level at a time.
void RemoveTreeAt(int parent, const char* name) {
  // Opening relative to the parent descriptor keeps the name handed to the kernel down to one
  // component. O_NOFOLLOW keeps the walk from leaving the tree through a symbolic link.
  const int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) {
    // The stream takes over fd, and closedir closes it, so the children must be removed before
    // that.
    DIR* dir = ::fdopendir(fd);
    // Names are gathered first, because it is left open whether readdir still returns entries
    // removed while it runs.
    std::vector<std::string> children;
    while (const dirent* e = ::readdir(dir)) {
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") children.emplace_back(e->d_name);
    }
    for (const auto& child : children) {
      // Flag 0 removes files but fails on a folder, and that failure is what starts the descent.
      if (::unlinkat(fd, child.c_str(), 0) != 0) RemoveTreeAt(fd, child.c_str());
    }
    ::closedir(dir);
  }
  ::unlinkat(parent, name, AT_REMOVEDIR);
}
}  // namespace

TEST(LongPath, MakeLongPath) {
  struct Case {
    const char* in;
    const char* out;
  };
  // A drive path gets the prefix, a share swaps its two leading backslashes for the UNC form, and
  // a relative or already prefixed path comes back as it was.
  const Case cases[] = {
      {"C:\\a", "\\\\?\\C:\\a"},
      {"\\\\srv\\share\\a", "\\\\?\\UNC\\srv\\share\\a"},
      {"\\\\?\\C:\\a", "\\\\?\\C:\\a"},
      {"..\\a", "..\\a"},
      {".", "."},
      {"\\", "\\\\?\\\\"},
      {"/home/a/b", "/home/a/b"},  // a native path has no long form
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MakeLongPath(c.in).toStdString(), c.out) << c.in;
  }
  EXPECT_EQ(NativeFromLongPath("\\\\?\\/home/a"), QStringLiteral("/home/a"));
  EXPECT_EQ(NativeFromLongPath("/home/a"), QStringLiteral("/home/a"));
}

TEST(LongPath, OpenModes) {
  const auto dir = fenwix::test::MakeTempDir();
  fenwix::test::WriteFile(dir / "f", "abc");
  const QString name = Q(dir / "f");
  // Cleared so that EINVAL below can only come from this call.
  errno = 0;
  EXPECT_EQ(FileOpenLong(name, 3), kInvalidFileHandle);
  EXPECT_EQ(errno, EINVAL);                                              // refused before the system was asked
  EXPECT_EQ(FileOpenLong(name, fmOpenRead | 0x50), kInvalidFileHandle);  // sharing 5
  EXPECT_EQ(FileOpenLong(QString(), fmOpenRead), kInvalidFileHandle);
  EXPECT_EQ(FileOpenLong(Q(dir), fmOpenRead), kInvalidFileHandle);              // a folder is no file
  EXPECT_EQ(FileOpenLong(Q(dir / "missing"), fmOpenRead), kInvalidFileHandle);  // existing files only
  for (int mode : {fmOpenRead | fmShareDenyNone, fmOpenWrite | fmShareExclusive, fmOpenReadWrite | fmShareDenyWrite}) {
    const THandle h = FileOpenLong(name, mode);
    EXPECT_NE(h, kInvalidFileHandle) << mode;
    FileClose(h);
  }
  const THandle viaLongForm = FileOpenLong("\\\\?\\" + name, fmOpenRead);
  EXPECT_NE(viaLongForm, kInvalidFileHandle);
  FileClose(viaLongForm);
}

TEST(LongPath, Queries) {
  const auto dir = fenwix::test::MakeTempDir();
  fenwix::test::WriteFile(dir / "Video.IFO", std::string(1000, 'x'));
  EXPECT_TRUE(FileExistsLong(Q(dir / "Video.IFO")));
  EXPECT_FALSE(FileExistsLong(Q(dir)));  // a folder is not a file
  EXPECT_TRUE(DirectoryExistsLong(Q(dir)));
  EXPECT_FALSE(DirectoryExistsLong(Q(dir / "Video.IFO")));
  EXPECT_FALSE(DirectoryExistsLong("Q:"));  // no drive carries that letter
  EXPECT_EQ(GetFileSizeLong(Q(dir / "Video.IFO")), 1000);
  // A missing file also answers 0, so the size alone does not tell whether a file exists.
  EXPECT_EQ(GetFileSizeLong(Q(dir / "none")), 0);
  EXPECT_EQ(GetShortPathLong(Q(dir / "Video.IFO")), Q(dir / "Video.IFO"));
  EXPECT_EQ(GetShortPathLong(Q(dir / "none")), QString());

  TFindData data;
  ASSERT_TRUE(FindFirstFileLong(Q(dir / "*.ifo"), data));  // wildcards, case ignored
  EXPECT_EQ(data.fileName, QStringLiteral("Video.IFO"));
  EXPECT_EQ(data.size, 1000);
  EXPECT_EQ(data.attributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
  // Without a wildcard the entry itself is found, here the folder.
  ASSERT_TRUE(FindFirstFileLong(Q(dir), data));
  EXPECT_NE(data.attributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
  EXPECT_FALSE(FindFirstFileLong(Q(dir / "*.vob"), data));
}

TEST(LongPath, CopyFileLong) {
  const auto dir = fenwix::test::MakeTempDir();
  fenwix::test::WriteFile(dir / "a", "first");
  fenwix::test::WriteFile(dir / "b", "second");
  EXPECT_FALSE(CopyFileLong(Q(dir / "a"), Q(dir / "b"), true));
  EXPECT_EQ(fenwix::test::ReadFile(dir / "b"), "second");
  EXPECT_TRUE(CopyFileLong(Q(dir / "a"), Q(dir / "b"), false));
  EXPECT_EQ(fenwix::test::ReadFile(dir / "b"), "first");
  // The copy carries the source's modification time over.
  EXPECT_EQ(std::filesystem::last_write_time(dir / "a"), std::filesystem::last_write_time(dir / "b"));
  EXPECT_FALSE(CopyFileLong(Q(dir / "none"), Q(dir / "c"), false));
  EXPECT_FALSE(CopyFileLong(Q(dir), Q(dir / "c"), false));
}

TEST(LongPath, PathsLongerThanTheSystemLimit) {
  const auto dir = fenwix::test::MakeTempDir();
  // Names of 200 characters stay under the usual limit of 255 for one name, so only the whole path
  // grows too long.
  QString deep = Q(dir);
  while (deep.size() <= PATH_MAX + 200) deep += "/" + QString(200, QLatin1Char('n'));
  ASSERT_TRUE(ForceDirectoriesLong(deep));
  EXPECT_TRUE(DirectoryExistsLong(deep));
  EXPECT_TRUE(ForceDirectoriesLong(deep));  // all there already

  fenwix::test::WriteFile(dir / "src", std::string(70000, 'q'));
  const QString file = deep + "/file.bin";
  ASSERT_TRUE(CopyFileLong(Q(dir / "src"), file, true));
  EXPECT_TRUE(FileExistsLong(file));
  EXPECT_EQ(GetFileSizeLong(file), 70000);
  EXPECT_EQ(GetFileSize64(file), 70000);
  TFindData data;
  ASSERT_TRUE(FindFirstFileLong(deep + "/*.bin", data));
  EXPECT_EQ(data.fileName, QStringLiteral("file.bin"));
  const THandle h = FileOpenLong(file, fmOpenRead);
  EXPECT_NE(h, kInvalidFileHandle);
  FileClose(h);
  EXPECT_EQ(CompareFileContents(Q(dir / "src"), file), 0);
  RemoveTreeAt(AT_FDCWD, dir.c_str());
  // RemoveTreeAt reports nothing, so this is the check that it worked.
  EXPECT_FALSE(std::filesystem::exists(dir));
}

TEST(LongPath, ForceDirectoriesFailsBelowAFile) {
  const auto dir = fenwix::test::MakeTempDir();
  fenwix::test::WriteFile(dir / "file", "x");
  EXPECT_FALSE(ForceDirectoriesLong(Q(dir / "file" / "sub")));
  // An empty path leaves nothing to create and counts as success.
  EXPECT_TRUE(ForceDirectoriesLong(QString()));
  EXPECT_TRUE(ForceDirectoriesLong(Q(dir / "a" / "b" / "c")));
  EXPECT_TRUE(std::filesystem::is_directory(dir / "a" / "b" / "c"));
}
