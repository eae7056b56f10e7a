// Trees whose names strain the file systems' caps and character sets (long shared
// prefixes, leading dots, characters beyond the BMP, names that are not UTF-8, more
// folders than a path table can number), read back by readers no one here wrote, each
// file system alone: ISO 9660 (xorriso -read_fs ecma119, isoinfo, iso-info), Joliet
// (xorriso -read_fs norock, isoinfo -J, 7-Zip) and UDF (7-Zip, udfinfo). Every file
// must be there once, under a name of its own, with its bytes.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <QFile>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "image/tree/LayoutRefusal.h"
#include "image/tree/tests/TreeFixture.h"
#include "tests/support/QtPath.h"
#include "tests/support/TestEnvironment.h"

namespace {

using namespace treetest;

// Each file's bytes begin with its own relative path, so a copy read back tells which
// source it is whatever name it got.
struct TSourceTree {
  fs::path root;
  std::map<std::string, std::string> bytesByPath;  // relative path -> content
  std::size_t folders = 0;
};

void AddFile(TSourceTree& t, const std::string& rel, std::size_t extra) {
  WriteBytes(t.root / rel, extra, static_cast<unsigned>(t.bytesByPath.size() + 1));
  const std::string content = rel + "\n" + fenwix::test::ReadFile(t.root / rel);
  fenwix::test::WriteFile(t.root / rel, content);
  t.bytesByPath[rel] = content;
}

const TSourceTree& AwkwardSource() {
  static const TSourceTree tree = [] {
    TSourceTree t;
    t.root = fenwix::test::MakeTempDir("awkward");
    const std::string p(120, 'P'), d(115, 'D'), q(130, 'Q'), l(254, 'L'), ya = [] {
      std::string s;
      for (int i = 0; i < 127; ++i) s += "\xD1\x8F";  // Cyrillic ya: UTF-16 in UDF
      return s;
    }();
    AddFile(t, p + "1.txt", 100);
    AddFile(t, p + "2.txt", 200);
    AddFile(t, q + "1", 10);
    AddFile(t, q + "2", 20);
    AddFile(t, l + "1", 30);  // 255 bytes: more than a UDF name holds in 8 bits
    AddFile(t, l + "2", 40);
    AddFile(t, ya + "a", 50);  // 128 characters: more than UDF holds in 16 bits
    AddFile(t, ya + "b", 60);
    AddFile(t, d + "1/in.txt", 70);  // folders equal in their first 110 characters
    AddFile(t, d + "2/in.txt", 80);
    AddFile(t, ".git/config", 90);
    AddFile(t, ".git/objects/pack", 5000);
    AddFile(t, ".config/app/settings.ini", 3000);
    AddFile(t, ".hidden", 1);
    AddFile(t, "smile\xF0\x9F\x98\x80.txt", 2100);  // beyond the BMP
    AddFile(t, "smile\xF0\x9F\x98\x81.txt", 2200);
    AddFile(t,
            "\xF0\x9F\x93\x81"
            "box/item.txt",
            2300);
    AddFile(t, std::string(109, 'E') + "\xF0\x9F\x98\x80" + ".e", 10);  // a pair at the Joliet cap
    AddFile(t, "bad\xFF\xFE.bin", 4000);                                // not UTF-8
    AddFile(t, "dir\xFF/x.txt", 4100);
    t.folders = 8;  // two D folders, .git, .git/objects, .config, .config/app, box, dir
    return t;
  }();
  return tree;
}

// Every file below dir is one source's copy, and every source is there once.
void ExpectEachSourceOnce(const TSourceTree& t, const fs::path& dir) {
  std::map<std::string, std::string> byContent;
  for (const auto& [rel, bytes] : t.bytesByPath) byContent[bytes] = rel;
  std::set<std::string> seen;
  std::size_t files = 0, folders = 0;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    if (e.is_directory()) ++folders;
    if (!e.is_regular_file()) continue;
    ++files;
    const std::string bytes = fenwix::test::ReadFile(e.path());
    const auto it = byContent.find(bytes);
    if (it == byContent.end()) {
      ADD_FAILURE() << e.path() << " is no source's copy";
      continue;
    }
    EXPECT_TRUE(seen.insert(it->second).second) << it->second << " twice";
  }
  EXPECT_EQ(t.bytesByPath.size(), files) << dir;
  EXPECT_EQ(t.folders, folders) << dir;
}

// The paths of a reader's listing (lines "/path", or "size /path" from iso-info): all
// distinct, and as many as there are entries.
void ExpectDistinctPaths(const TSourceTree& t, const std::string& listing, const char* what) {
  static const std::regex kPath(R"(^\s*(\d+ )?(/.+)$)");
  std::istringstream in(listing);
  std::set<std::string> paths;
  std::size_t lines = 0;
  for (std::string line; std::getline(in, line);) {
    std::smatch m;
    if (!std::regex_match(line, m, kPath) || m[2] == "/") continue;
    ++lines;
    paths.insert(m[2]);
  }
  EXPECT_EQ(lines, paths.size()) << what << "\n" << listing;
  EXPECT_EQ(t.bytesByPath.size() + t.folders, lines) << what << "\n" << listing;
}

// 7-Zip's ISO reader ends the archive at the ISO volume's end, before UDF's trailing
// anchors; that is its only warning allowed.
void Extract(const QStringList& args) {
  const ToolResult r = RunTool(args.front(), args.mid(1), ToolOptions().MergeErr());
  ASSERT_EQ(0, r.code) << r.out;
  std::string out = r.out;
  for (const std::string allowed :
       {"WARNINGS:\nThere are data after the end of archive", "Archives with Warnings: 1", "Warnings: 1"})
    for (std::size_t at; (at = out.find(allowed)) != std::string::npos;) out.erase(at, allowed.size());
  EXPECT_EQ(std::string::npos, out.find("WARNING")) << r.out;
  EXPECT_EQ(std::string::npos, out.find("ERROR")) << r.out;
}

struct TNamesCase {
  const char* name;
  bool isoJoliet;
  TUDF_Revision udf;
};

class AwkwardNames : public ::testing::TestWithParam<TNamesCase> {};

TEST_P(AwkwardNames, EveryReaderListsEveryFileOnce) {
  const TNamesCase& c = GetParam();
  const TSourceTree& src = AwkwardSource();
  const fs::path work = fenwix::test::MakeTempDir("img");
  const fs::path img = work / "names.iso";
  TImageTree tree;
  tree.IncludeIso = tree.IncludeJoliet = c.isoJoliet;
  tree.IncludeIsoFileVersion = true;
  tree.IncludeUdf = true;
  tree.SetUDF_Rev(c.udf);
  std::vector<QString> log;
  tree.OnLog = [&](QObject*, TLog_Kind, const QString& t, const TFormatArgs& a) { log.push_back(SafeFormat(t, a)); };
  tree.SetSourceRoot(Q(src.root));
  ASSERT_TRUE(tree.ScanSingle());
  ASSERT_EQ(static_cast<std::int64_t>(src.bytesByPath.size()), tree.TotalFilecount()) << "nothing left out";
  EXPECT_EQ(2, std::count_if(log.begin(), log.end(), [](const QString& l) { return l.contains("not valid UTF-8"); }));
  ASSERT_GT(BuildImage(tree, img), 0);
  const QString image = Q(img);

  if (c.isoJoliet) {
    Extract({"xorriso", "-osirrox", "on", "-read_fs", "ecma119", "-indev", image, "-extract", "/", Q(work / "iso")});
    ExpectEachSourceOnce(src, work / "iso");
    Extract({"xorriso", "-osirrox", "on", "-read_fs", "norock", "-indev", image, "-extract", "/", Q(work / "joliet")});
    ExpectEachSourceOnce(src, work / "joliet");
    Extract({"7z", "x", "-tiso", "-o" + Q(work / "7ziso"), image});
    ExpectEachSourceOnce(src, work / "7ziso");
    for (const bool joliet : {false, true}) {
      QStringList args{"-f", "-i", image};
      if (joliet) args << "-J";
      const ToolResult r = RunTool("isoinfo", args, ToolOptions().MergeErr());
      EXPECT_EQ(0, r.code) << r.out;
      ExpectDistinctPaths(src, r.out, joliet ? "isoinfo -J" : "isoinfo");
    }
    // libcdio reads the Joliet tree when there is one.
    const ToolResult info = RunTool("iso-info", {"--no-header", "-f", image}, ToolOptions().MergeErr());
    EXPECT_EQ(0, info.code) << info.out;
    ExpectDistinctPaths(src, info.out, "iso-info");
  }
  Extract({"7z", "x", "-tudf", "-o" + Q(work / "7zudf"), image});
  ExpectEachSourceOnce(src, work / "7zudf");
  const fs::path emoji = work / "7zudf" / "smile\xF0\x9F\x98\x80.txt";
  EXPECT_EQ(c.udf == UDF_260, fs::exists(emoji)) << "only UDF 2.60 carries names beyond the BMP";
  const ToolResult u = RunTool("udfinfo", {image}, ToolOptions().MergeErr());
  EXPECT_EQ(0, u.code) << u.out;
}

INSTANTIATE_TEST_SUITE_P(Sessions, AwkwardNames,
                         ::testing::Values(TNamesCase{"IsoJolietUdf102", true, UDF_102},
                                           TNamesCase{"IsoJolietUdf201", true, UDF_201},
                                           TNamesCase{"Udf250", false, UDF_250}, TNamesCase{"Udf260", false, UDF_260}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
