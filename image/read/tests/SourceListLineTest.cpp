// Source list lines: how a line is cut, and where folders, files and files inside ISO
// images land in the image.

#include <gtest/gtest.h>

#include <QDir>
#include <filesystem>

#include "image/read/SourceListLine.h"
#include "tests/support/TestEnvironment.h"

namespace {

TEST(SourceListLine, LinesAreCutAndSkipped) {
  struct TCase {
    const char* text;
    bool skipped;
    const char* source;
    const char* target;
    const char* name;
  };
  const TCase cases[] = {
      {"  /data/x  ", false, "/data/x", "", ""},
      {"/data/x\t\\dest\tnew.txt", false, "/data/x", "\\dest", "new.txt"},
      {"/data/x/*.*\t\\dest", false, "/data/x", "\\dest", ""},
      {"D:\\data\\*.*", false, "D:\\data", "", ""},
      {"/data/x | comment\t\\ignored", false, "/data/x", "", ""},
      {";/data/x", true, "", "", ""},
      {"   ", true, "", "", ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.text);
    const auto line = ParseSourceListLine(QString::fromUtf8(c.text));
    ASSERT_EQ(!line, c.skipped);
    // A skipped line has no value to look into.
    if (!line) continue;
    EXPECT_EQ(line->Source, c.source);
    EXPECT_EQ(line->Target, c.target);
    EXPECT_EQ(line->NewName, c.name);
  }
}

TEST(SourceListLine, DestinationsOfFolderFileAndIsoLines) {
  const TSourceListLine folder{"/data/x", "", ""};
  EXPECT_EQ(FolderLineDestination(folder, false, false), "");          // one line: into the root
  EXPECT_EQ(FolderLineDestination(folder, false, true), "\\x");        // several: keeps its name
  EXPECT_EQ(FolderLineDestination(folder, true, false), "\\data\\x");  // PreserveSourcePath
  // A given target wins over the preserved path: the result is "\t\x", not "\t\data\x". The
  // closing slash must not produce an empty last name.
  EXPECT_EQ(FolderLineDestination({"/data/x/", "\\t", ""}, true, true), "\\t\\x");
  // A root or a bare drive has no name of its own to keep, so its contents go to the image's root.
  EXPECT_EQ(FolderLineDestination({"/", "", ""}, true, true), "");
  EXPECT_EQ(FolderLineDestination({"D:", "", ""}, false, true), "");
  EXPECT_EQ(SourcePathWithoutDrive("D:\\data\\x"), "\\data\\x");
  // A network path loses one of its two leading backslashes and keeps server and share as folders.
  EXPECT_EQ(SourcePathWithoutDrive("\\\\server\\share"), "\\server\\share");

  // A file's destination is the folder that receives it, so "a.txt" is not part of the answer.
  EXPECT_EQ(FileLineDestination({"/data/x/a.txt", "", ""}, true), "\\data\\x");
  EXPECT_EQ(FileLineDestination({"/data/x/a.txt", "\\t", ""}, true), "\\t");

  const auto iso = SplitIsoSource("iso</tmp/a.iso>\\DOCS\\OLD\\a.txt");
  ASSERT_TRUE(iso);
  EXPECT_EQ(iso->Image, "/tmp/a.iso");
  EXPECT_EQ(iso->Inner, "\\DOCS\\OLD\\a.txt");
  // Here the preserved path is the one inside the ISO image, not that of the image file on disk.
  EXPECT_EQ(IsoLineDestination({"", "", ""}, *iso, true), "\\DOCS\\OLD");
  EXPECT_EQ(IsoLineDestination({"", "\\t", ""}, *iso, true), "\\t");
  EXPECT_FALSE(SplitIsoSource("/tmp/a.iso"));
}

TEST(SourceListLine, DriveClassOfLocalAndNetworkPaths) {
  const auto dir = fenwix::test::MakeTempDir("class");
  EXPECT_EQ(SourceDriveClass(QString::fromStdString(dir.string())), TSourceDriveClass::Fixed);
  EXPECT_EQ(SourceDriveClass("\\\\server\\share\\x"), TSourceDriveClass::Remote);
}

}  // namespace
