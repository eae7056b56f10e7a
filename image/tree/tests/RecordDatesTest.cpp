// Record dates in a zone with daylight time, read back by isoinfo: every file time
// records its local date with the offset in force at that instant, also one whose
// local time at the program's start offset falls into the skipped hour.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <fstream>

#include "image/tree/tests/TreeFixture.h"
#include "tests/support/TestEnvironment.h"

namespace {

using namespace treetest;

struct TDatedFile {
  const char* name;
  std::time_t utc;
  const char* listed;         // as isoinfo -l shows the date
  std::uint8_t hour, offset;  // recorded local hour, offset in 15-minute units
};

// 2025-03-30 01:30 UTC is 03:30 summer time; 02:30 at the winter offset does not exist.
const TDatedFile kFiles[] = {
    {"GAP.TXT", 1743298200, "Mar 30 2025", 3, 8},
    {"WINTER.TXT", 1736944200, "Jan 15 2025", 13, 4},  // 12:30 UTC
    {"SUMMER.TXT", 1752582600, "Jul 15 2025", 14, 8},  // 12:30 UTC
};

// Builds and checks in a child process of its own, started in the zone, so that the
// zone is read afresh whatever ran before in this one.
void BuildAndCheckInBerlin() {
  const fs::path src = fenwix::test::MakeTempDir("zonesrc");
  for (const auto& f : kFiles) {
    const fs::path p = src / f.name;
    fenwix::test::WriteFile(p, f.name);
    const timespec times[2] = {{f.utc, 0}, {f.utc, 0}};
    if (::utimensat(AT_FDCWD, p.c_str(), times, 0) != 0) std::exit(2);
  }
  TImageTree tree;
  tree.IncludeIso = tree.IncludeJoliet = tree.IncludeUdf = true;
  tree.IncludeIsoFileVersion = true;
  ScanInto(tree.rootdir(), src);
  const fs::path img = fenwix::test::MakeTempDir("zoneimg") / "zone.iso";
  if (BuildImage(tree, img) != tree.ImageSize() * 2048) std::exit(3);

  const ToolResult l = RunTool("isoinfo", {"-l", "-i", QString::fromStdString(img.string())}, ToolOptions().MergeErr());
  std::ifstream in(img, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  bool ok = l.code == 0;
  for (const auto& f : kFiles) {
    const std::string line = std::string(f.listed) + " [";
    const auto at = l.out.find(f.name);
    const auto lineStart = l.out.rfind('\n', at);
    ok = ok && at != std::string::npos && l.out.substr(lineStart, at - lineStart).find(line) != std::string::npos;
    // The record's date sits 33 bytes before its identifier ("NAME;1"), 18 bytes in.
    const auto id = bytes.find(std::string(f.name) + ";1");
    ok = ok && id != std::string::npos && static_cast<std::uint8_t>(bytes[id - 33 + 21]) == f.hour &&
         static_cast<std::uint8_t>(bytes[id - 33 + 24]) == f.offset;
  }
  if (!ok) {
    std::fprintf(stderr, "%s\n", l.out.c_str());
    std::exit(1);
  }
  std::exit(0);
}

TEST(RecordDates, DaylightTimeZoneReadBackByIsoinfo) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const char* before = std::getenv("TZ");
  const std::string saved = before ? before : "";
  ::setenv("TZ", "Europe/Berlin", 1);
  EXPECT_EXIT(BuildAndCheckInBerlin(), testing::ExitedWithCode(0), "");
  if (before)
    ::setenv("TZ", saved.c_str(), 1);
  else
    ::unsetenv("TZ");
}

}  // namespace
