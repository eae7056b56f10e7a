/*
 * Checks the file helpers against real temporary files, folders and links, and against the running
 * system. Most tests build their own folder, so they do not depend on each other's files. The
 * special-folder and drive tests work through environment variables instead: the first reads the
 * places set for the run, the second sets a virtual drive and takes it away again. Cases that root
 * would pass by privilege are left out for root.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "foundation/system/FileHelpers.h"
#include "foundation/system/LongPath.h"
#include "tests/support/QtPath.h"
#include "tests/support/TestEnvironment.h"

TEST(FileHelpers, CompareFileContents) {
  const auto dir = fenwix::test::MakeTempDir();
  const std::string block(32768, 'b');
  struct Case {
    std::string a, b;
    // 0 means equal, 1 that the first file ends where the second goes on, 2 the reverse, and 3
    // that the contents differ or a file cannot be read.
    int expected;
  };
  const Case cases[] = {
      {"0123456789", "0123456789", 0},
      {"0123456789", "0123456789abcdefghij", 1},
      {"0123456789abcdefghij", "0123456789", 2},
      {"0123456789", "0123456788", 3},
      {"", "", 0},
      {"", "x", 1},
      {block, block, 0},           // exactly one block
      {block, block + "tail", 1},  // the longer one goes on past the block boundary
      {block + "tail", block, 2},
      {block + "tail", block + "tall", 3},  // a difference in the second block
      {block + block, block + block + "x", 1},
  };
  int n = 0;
  for (const Case& c : cases) {
    // The two declarators are evaluated in order and the increment stands in the second, so both
    // files of a case share a number.
    const auto a = dir / ("a" + std::to_string(n)), b = dir / ("b" + std::to_string(n++));
    fenwix::test::WriteFile(a, c.a);
    fenwix::test::WriteFile(b, c.b);
    EXPECT_EQ(CompareFileContents(Q(a), Q(b)), c.expected) << c.a.size() << " vs " << c.b.size();
  }
  fenwix::test::WriteFile(dir / "x", "x");
  EXPECT_EQ(CompareFileContents(Q(dir / "x"), Q(dir / "missing")), 3);
  EXPECT_EQ(CompareFileContents(Q(dir / "missing"), Q(dir / "x")), 3);
}

TEST(FileHelpers, FileSizeAndRelativeNames) {
  const auto dir = fenwix::test::MakeTempDir();
  fenwix::test::WriteFile(dir / "f", std::string(1234, 'z'));
  EXPECT_EQ(GetFileSize64(Q(dir / "f")), 1234);
  EXPECT_EQ(GetFileSize64(Q(dir / "none")), 0);
  EXPECT_EQ(GetFileSize64(Q(dir)), 0);
  std::filesystem::create_symlink(dir / "gone", dir / "dangling");
  EXPECT_EQ(GetFileSize64(Q(dir / "dangling")), 0);  // not the length of the link's text
  // "*" and "?" are ordinary characters of a native name: the file of that name counts.
  fenwix::test::WriteFile(dir / "a*", std::string(7, 'z'));
  fenwix::test::WriteFile(dir / "a0", std::string(3, 'z'));
  // Taken as a pattern the name would also fit a0, whose 3 bytes would give a different answer.
  EXPECT_EQ(GetFileSize64(Q(dir / "a*")), 7);

  // Case is ignored and both kinds of slash count as the same, on the folder as well as on the
  // file. A name outside the folder comes back whole, but with forward slashes.
  EXPECT_EQ(MakeRelativeFileName("C:/Data", "c:\\data/sub/f.vob"), QStringLiteral("sub/f.vob"));
  EXPECT_EQ(MakeRelativeFileName("C:\\Data\\", "D:\\x"), QStringLiteral("D:/x"));
  EXPECT_EQ(MakeRelativeFileName("/home/A/", "/home/a/sub/f.vob"), QStringLiteral("sub/f.vob"));
  // The folder must match up to a slash: /home/a is the beginning of /home/ab as text, but not its
  // parent.
  EXPECT_EQ(MakeRelativeFileName("/home/a", "/home/ab/f.vob"), QStringLiteral("/home/ab/f.vob"));
  EXPECT_EQ(MakeRelativeFileName("", "x\\f.vob"), QStringLiteral("x/f.vob"));
}

TEST(FileHelpers, FindFileNoCase) {
  const auto dir = fenwix::test::MakeTempDir();
  // The slash is needed because the file name is joined straight onto the folder text.
  const QString folder = Q(dir) + "/";
  fenwix::test::WriteFile(dir / "VTS_01_1.VOB", "v");
  std::filesystem::create_directory(dir / "video_ts.ifo");  // a folder is never the match
  // The answer carries the spelling found on the disk, not the one asked for.
  EXPECT_EQ(FindFileNoCase(folder, "vts_01_1.vob"), folder + "VTS_01_1.VOB");
  EXPECT_EQ(FindFileNoCase(folder, "VTS_01_1.VOB"), folder + "VTS_01_1.VOB");
  EXPECT_EQ(FindFileNoCase(folder, "VIDEO_TS.IFO"), folder + "VIDEO_TS.IFO");  // none: as given
  // A folder that cannot be searched also gives back the name as asked, not an empty text.
  EXPECT_EQ(FindFileNoCase(folder + "none/", "x"), folder + "none/x");
}

TEST(FileHelpers, DiskFreeBytes) {
  const auto dir = fenwix::test::MakeTempDir();
  struct statvfs st {};
  ASSERT_EQ(::statvfs(dir.c_str(), &st), 0);
  // f_bavail counts the blocks open to ordinary users, in units of f_frsize; f_bfree would include
  // the reserved ones.
  const int64_t expected = static_cast<int64_t>(st.f_bavail) * static_cast<int64_t>(st.f_frsize);
  // Free space moves while other tests write; allow a few megabytes.
  EXPECT_NEAR(static_cast<double>(GetDiskFreeBytes(Q(dir))), static_cast<double>(expected), 64.0 * 1024 * 1024);
  EXPECT_GT(GetDiskFreeBytes(Q(dir / "not" / "yet" / "made")), 0);  // measured on the nearest folder
  EXPECT_GT(GetDiskFreeBytes(QString()), 0);
  EXPECT_EQ(GetDiskFreeBytes("q:\\temp\\x"), 0);  // no drive has that letter
}

TEST(FileHelpers, ForceWritableDirectory) {
  const auto dir = fenwix::test::MakeTempDir();
  // Both missing levels are created in one call.
  EXPECT_TRUE(ForceWritableDirectory(Q(dir / "new" / "deeper")));
  EXPECT_TRUE(QDir(Q(dir / "new" / "deeper")).isEmpty());  // the probe is gone
  fenwix::test::WriteFile(dir / "vs.tmp", "keep me");
  EXPECT_TRUE(ForceWritableDirectory(Q(dir)));
  EXPECT_EQ(fenwix::test::ReadFile(dir / "vs.tmp"), "keep me");  // a file of that name survives
  fenwix::test::WriteFile(dir / "file", "x");
  // A regular file already has this name, so no folder can be made there.
  EXPECT_FALSE(ForceWritableDirectory(Q(dir / "file")));
  EXPECT_FALSE(ForceWritableDirectory(QString()));

  // A folder that exists but takes no files, even from root.
  EXPECT_FALSE(ForceWritableDirectory("/proc"));
  EXPECT_FALSE(ForceWritableDirectory("/proc/fenwix-none"));
  if (::geteuid() == 0) return;  // root writes into read-only folders
  // Mode 0555 allows entering and listing the folder but not creating files in it, so the folder
  // exists and the writing probe has to fail.
  const auto locked = dir / "locked";
  std::filesystem::create_directory(locked);
  ::chmod(locked.c_str(), 0555);
  EXPECT_FALSE(ForceWritableDirectory(Q(locked)));
  EXPECT_TRUE(QDir(Q(locked)).isEmpty());
  ::chmod(locked.c_str(), 0755);
}

TEST(FileHelpers, SpecialFolders) {
  // The expected places are built from the variables of the test run, so the user's real folders
  // are not involved.
  const QString home = qEnvironmentVariable("FENWIX_HOME");
  const QString machine = qEnvironmentVariable("FENWIX_MACHINE");
  EXPECT_EQ(GetAppDataFolder(), home + "/appdata");
  EXPECT_EQ(GetSpecialFolderPath(CSIDL_APPDATA), GetAppDataFolder());
  const QString allUsers = GetSpecialFolderPath(CSIDL_COMMON_APPDATA);
  EXPECT_EQ(allUsers, machine + "/appdata");
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(allUsers).constData(), &st), 0);
  // The mask takes off the file type bits and leaves the permissions to compare.
  EXPECT_EQ(st.st_mode & 0777, 0700u);  // private to the user
  EXPECT_EQ(GetFontsFolder(), qEnvironmentVariable("XDG_DATA_HOME") + "/fonts");
  EXPECT_EQ(GetSpecialFolderPath(CSIDL_LOCAL_APPDATA), qEnvironmentVariable("XDG_CACHE_HOME"));
  EXPECT_EQ(GetSpecialFolderPath(5), QString());
  EXPECT_EQ(GetVirtualStoreFolder(), QString());
  EXPECT_EQ(GetWindowsFolder(), QString());
}

TEST(FileHelpers, ModulePathIsTheRunningProgram) {
  const QString own = GetModulePath();
  // /proc/self/exe is a link to the running program; the canonical path resolves it, so both sides
  // name the real file.
  EXPECT_EQ(own, QFileInfo("/proc/self/exe").canonicalFilePath());
  EXPECT_EQ(GetModulePath(reinterpret_cast<const void*>(&GetModulePath)), own);  // linked in statically
}

TEST(FileHelpers, DriveLettersComeFromTheDriveTable) {
  // A folder holding a model.json serves as a virtual drive once the variable names it.
  const auto drive = fenwix::test::MakeTempDir("vdrive");
  fenwix::test::WriteFile(drive / "model.json", "{}");
  // The machine may have drives of its own, so the test looks for one additional letter instead of
  // a fixed list.
  const QString before = GetCdromDriveLetters();
  // The variable changes between calls within one process, so the letters must be worked out again
  // on each call and not kept from the first.
  qputenv("FENWIX_VIRTUAL_DRIVES", drive.c_str());
  const QString after = GetCdromDriveLetters();
  ASSERT_EQ(after.size(), before.size() + 1) << after.toStdString();
  QChar added;
  // Exactly one letter was added, as asserted above; the one absent from the earlier list is the
  // virtual drive's.
  for (QChar letter : after) {
    if (!before.contains(letter)) added = letter;
  }
  EXPECT_TRUE(DirectoryExistsLong(QString(added) + ":"));
  // A small letter and a trailing backslash must name the same drive.
  EXPECT_TRUE(DirectoryExistsLong(QString(added.toLower()) + ":\\"));
  // A virtual recorder's disc is no mounted file system: no free space to report.
  EXPECT_EQ(GetDiskFreeBytes(QString(added) + ":\\temp\\x"), 0);
  qunsetenv("FENWIX_VIRTUAL_DRIVES");
  // With the variable gone the list must equal the earlier one, so the drive leaves no letter
  // behind in it.
  EXPECT_EQ(GetCdromDriveLetters(), before);
  EXPECT_FALSE(DirectoryExistsLong(QString(added) + ":"));  // the letter stays kept, the drive is away
  EXPECT_EQ(GetLocalDriveLetters(), QString());
}
