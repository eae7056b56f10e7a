/*
 * Holds the path text functions to fixed answers, for drive paths with backslashes and native
 * paths with slashes. The inputs are plain strings and need not exist on disk. Functions that
 * share a table, such as those for extensions, must agree on where the last name and its last dot
 * begin, so a change to that rule shows in several columns at once.
 */
#include <gtest/gtest.h>

#include "foundation/system/PathText.h"

namespace {
struct Pair {
  const char* in;
  const char* out;
};
}  // namespace

TEST(PathText, DelimiterFunctions) {
  // The delimiter added follows the path: a drive gets a backslash, "name" gets a slash, and an
  // empty path stays empty rather than turning into the root.
  for (const Pair& c : {Pair{"", ""}, Pair{"C:\\a", "C:\\a\\"}, Pair{"C:\\a\\", "C:\\a\\"}, Pair{"/home/a", "/home/a/"},
                        Pair{"/home/a/", "/home/a/"}, Pair{"C:", "C:\\"}, Pair{"name", "name/"}}) {
    EXPECT_EQ(IncludeTrailingBackslash(c.in).toStdString(), c.out) << c.in;
  }
  // One delimiter goes at most, so "a//" keeps its first.
  for (const Pair& c : {Pair{"a\\", "a"}, Pair{"a/", "a"}, Pair{"a//", "a/"}, Pair{"a", "a"}, Pair{"", ""}}) {
    EXPECT_EQ(ExcludeTrailingSlash(c.in).toStdString(), c.out) << c.in;
  }
  for (const Pair& c : {Pair{"C:\\a\\b.txt", "b.txt"}, Pair{"/x/y/z.iso", "z.iso"}, Pair{"X:f", "f"},
                        Pair{"plain", "plain"}, Pair{"dir/", ""}, Pair{"/films/Part: 1.avi", "Part: 1.avi"}}) {
    EXPECT_EQ(ExtractFileNamePart(c.in).toStdString(), c.out) << c.in;
  }
}

TEST(PathText, ExtractFileDirPart) {
  struct Case {
    const char* path;
    bool withDelimiter;
    const char* expected;
  };
  // Without its delimiter "X:" shrinks to the bare letter, but "/b" still answers "/", since the
  // root has no shorter form.
  const Case cases[] = {
      {"C:\\a\\b.txt", false, "C:\\a"},
      {"C:\\a\\b.txt", true, "C:\\a\\"},
      {"X:", true, "X:\\"},
      {"X:", false, "X"},
      {"/home/a/b", false, "/home/a"},
      {"/home/a/b", true, "/home/a/"},
      {"/b", false, "/"},
      {"/b", true, "/"},
      {"name", false, ""},
      {"name", true, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ExtractFileDirPart(c.path, c.withDelimiter).toStdString(), c.expected) << c.path;
}

TEST(PathText, Extensions) {
  struct Case {
    const char* name;
    const char* ext;
    const char* extNoDot;
    const char* base;
    const char* changed;  // ChangeFileExtPart(name, ".new")
  };
  // The last dot counts only behind the last delimiter. In "/x/.profile" the dot comes first, so
  // the whole name is extension, the base is empty and ".new" replaces all of it.
  const Case cases[] = {
      {"a.b\\c", "", "", "c", "a.b\\c.new"},
      {"a.b/c", "", "", "c", "a.b/c.new"},
      {"c.tar.gz", ".gz", "gz", "c.tar", "c.tar.new"},
      {"/x/.profile", ".profile", "profile", "", "/x/.new"},
      {"X:name", "", "", "name", "X:name.new"},
      {"dir.d/file", "", "", "file", "dir.d/file.new"},
      {"/v/a:b.vob", ".vob", "vob", "a:b", "/v/a:b.new"},  // only a drive's ":" ends a part
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ExtractFileExtPart(c.name).toStdString(), c.ext) << c.name;
    EXPECT_EQ(ExtractFileExtPart(c.name, true).toStdString(), c.extNoDot) << c.name;
    EXPECT_EQ(ExtractFileBaseName(c.name).toStdString(), c.base) << c.name;
    EXPECT_EQ(ChangeFileExtPart(c.name, ".new").toStdString(), c.changed) << c.name;
  }
}

TEST(PathText, MakeRelativePath) {
  struct Case {
    const char* base;
    const char* path;
    const char* expected;
  };
  // Both pointers of the last row lead into this string, so it must outlive the table; "/media/"
  // has 7 characters, hence the + 7.
  const std::string deep = "/media/" + std::string(1500, 'd') + "/f.vob";
  const Case cases[] = {
      {"C:\\Data", "c:\\data\\sub\\f.txt", "sub\\f.txt"},
      {"C:\\Data\\", "D:\\data\\f.txt", "D:\\data\\f.txt"},
      {"/home/a", "/home/a/x/y", "x/y"},
      {"/home/a", "/home/ab/y", "/home/ab/y"},     // not below: "a" is not "ab"
      {"/media", deep.c_str(), deep.c_str() + 7},  // no cut at 1024 characters
  };
  for (const Case& c : cases) EXPECT_EQ(MakeRelativePath(c.base, c.path).toStdString(), c.expected) << c.path;
}

TEST(PathText, ExpandRelativePath) {
  struct Case {
    const char* base;
    const char* rel;
    const char* expected;
  };
  // Each ".." takes off one folder and stops at the drive: from C:\x the first removes x and the
  // next two nothing. An absolute second path replaces the base, and an empty one gives an empty
  // answer.
  const Case cases[] = {
      {"C:\\x\\y", "..\\z\\.\\w", "C:\\x\\z\\w"},
      {"C:\\x\\y", "D:\\q", "D:\\q"},
      {"C:\\x", "sub\\", "C:\\x\\sub\\"},  // the trailing delimiter stays
      {"C:\\", "..\\x", "C:\\x"},          // ".." does not remove the drive
      {"C:\\x", "..\\..\\..\\y", "C:\\y"},
      {"/home/a", "../b/./c", "/home/b/c"},
      {"/home/a", "/etc/x", "/etc/x"},
      {"/", "../../x", "/x"},  // nor the root
      {"/home/a", "b//c", "/home/a/b/c"},
      {"/x", "", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ExpandRelativePath(c.base, c.rel).toStdString(), c.expected) << c.base << " + " << c.rel;
}

TEST(PathText, WideStringReplace) {
  const QString text = QStringLiteral("aXbxc");
  // Without rfIgnoreCase the capital X is passed over; without rfReplaceAll the search ends at the
  // first hit.
  EXPECT_EQ(WideStringReplace(text, "x", "-", 0), QStringLiteral("aXb-c"));
  EXPECT_EQ(WideStringReplace(text, "x", "-", rfIgnoreCase), QStringLiteral("a-bxc"));
  EXPECT_EQ(WideStringReplace(text, "x", "-", rfReplaceAll | rfIgnoreCase), QStringLiteral("a-b-c"));
  EXPECT_EQ(WideStringReplace(QStringLiteral("aaa"), "a", "aa", rfReplaceAll), QStringLiteral("aaaaaa"));  // moves on
  EXPECT_EQ(WideStringReplace(text, "", "-", rfReplaceAll), text);
}
