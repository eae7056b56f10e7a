// Sessions built from a generated folder and read back by readers no one here wrote:
// isoinfo, isovfy, xorriso, iso-info, 7-Zip and udfinfo. Extracted files must equal
// their sources byte for byte. The copy management bytes of DVD images must not trouble
// any of them.

#include <gtest/gtest.h>

#include "image/tree/tests/TreeFixture.h"
#include "tests/support/TestEnvironment.h"

namespace {

using namespace treetest;

struct TLayoutCase {
  const char* name;
  bool iso, joliet, udf;
  TUDF_Revision rev;
  ECacheStrategy cache;
  bool cgms;  // copy management in the ISO 9660 and Joliet records and the UDF entries
};

const TLayoutCase kCases[] = {
    {"IsoOnly", true, false, false, UDF_102, cache_none, false},
    {"IsoJoliet", true, true, false, UDF_102, cache_none, false},
    {"IsoJolietCgms", true, true, false, UDF_102, cache_none, true},
    {"IsoJolietUdf102Cached", true, true, true, UDF_102, cache_all, false},
    {"IsoUdf102Cgms", true, false, true, UDF_102, cache_none, true},
    {"Udf201", false, false, true, UDF_201, cache_none, false},
    {"Udf250", false, false, true, UDF_250, cache_none, false},
    {"Udf260Cached", false, false, true, UDF_260, cache_all, false},
};

fs::path MakeSource() {
  fs::path src = fenwix::test::MakeTempDir("src");
  WriteBytes(src / "readme.txt", 3000, 1);
  WriteBytes(src / "a.txt", 10, 2);
  WriteBytes(src / "A.TXT", 11, 3);
  WriteBytes(src / "b.txt", 2048, 4);
  WriteBytes(src / "empty.dat", 0, 5);
  WriteBytes(src / "Ünïcödé été.txt", 70000, 6);
  WriteBytes(src / "日本語のファイル.bin", 5000, 7);
  WriteBytes(src / (std::string(100, 'L') + ".long"), 100, 8);
  WriteBytes(src / "noext", 1, 9);
  fs::create_directories(src / "Empty Folder");
  WriteBytes(src / "deep/l1/l2/l3/l4/l5/l6/file.bin", 4097, 10);
  WriteBytes(src / "sub.dir.with.dots/inner.txt", 12, 11);
  WriteBytes(src / "Sub.Dir.With.Dots2/inner.txt", 13, 12);
  return src;
}

bool Mentions(const std::string& out, const char* text) { return out.find(text) != std::string::npos; }

class OutsideReaders : public ::testing::TestWithParam<TLayoutCase> {};

TEST_P(OutsideReaders, ListAndExtractTheSession) {
  const TLayoutCase& c = GetParam();
  const fs::path src = MakeSource();
  const fs::path work = fenwix::test::MakeTempDir("img");
  const fs::path img = work / "out.iso";
  TImageTree tree;
  tree.IncludeIso = tree.IncludeJoliet = tree.IncludeIsoFileVersion = true;
  tree.IncludeIso = c.iso;
  tree.IncludeJoliet = c.joliet;
  tree.IncludeUdf = c.udf;
  tree.SetUDF_Rev(c.rev);
  tree.SetCacheStrategy(c.cache);
  tree.IncludeCGMSInISO = c.cgms && c.iso;
  tree.IncludeCGMSInUDF = c.cgms && c.udf;
  SetVolumeLabel(tree.Volume(), "TESTVOL");
  ScanInto(tree.rootdir(), src);
  const std::int64_t written = BuildImage(tree, img);
  ASSERT_EQ(tree.ImageSize() * 2048, written);
  ASSERT_EQ(static_cast<std::uintmax_t>(written), fs::file_size(img));
  const QString image = QString::fromStdString(img.string());

  if (c.iso) {
    for (const QStringList& args : {QStringList{"-d"}, QStringList{"-l"}, QStringList{"-p"}}) {
      const auto r = RunTool("isoinfo", args + QStringList{"-i", image}, ToolOptions().MergeErr());
      EXPECT_EQ(0, r.code) << r.out;
      EXPECT_FALSE(Mentions(r.out, "rror")) << r.out;
    }
    const auto listing = RunTool("isoinfo", {"-l", "-i", image}, ToolOptions().MergeErr());
    EXPECT_TRUE(Mentions(listing.out, "A.TXT;1")) << listing.out;
    EXPECT_TRUE(Mentions(listing.out, "A~1.TXT;1")) << "clashing ISO names made distinct\n" << listing.out;
    EXPECT_TRUE(Mentions(listing.out, "SUB_DIR_WITH")) << listing.out;
    const auto vfy = RunTool("isovfy", {image}, ToolOptions().MergeErr());
    EXPECT_EQ(0, vfy.code) << vfy.out;
    EXPECT_TRUE(Mentions(vfy.out, "No errors found")) << vfy.out;
    const auto info = RunTool("iso-info", {"--no-header", "-l", image}, ToolOptions().MergeErr());
    EXPECT_EQ(0, info.code) << info.out;
    const auto x =
        RunTool("xorriso", {"-abort_on", "FAILURE", "-indev", image, "-find", "/"}, ToolOptions().MergeErr());
    EXPECT_EQ(0, x.code) << x.out;
    EXPECT_FALSE(Mentions(x.out, "SORRY") || Mentions(x.out, "FAILURE")) << x.out;
  }
  if (c.joliet) {
    const auto r = RunTool("isoinfo", {"-J", "-l", "-i", image}, ToolOptions().MergeErr());
    EXPECT_EQ(0, r.code) << r.out;
    EXPECT_TRUE(Mentions(r.out, "Empty Folder")) << r.out;
    const fs::path out = work / "xorriso";
    const auto x =
        RunTool("xorriso", {"-osirrox", "on", "-indev", image, "-extract", "/", QString::fromStdString(out.string())},
                ToolOptions().MergeErr());
    EXPECT_EQ(0, x.code) << x.out;
    ExpectSameFiles(src, out);
  }
  if (c.udf) {
    const auto r = RunTool("udfinfo", {image}, ToolOptions().MergeErr());
    EXPECT_EQ(0, r.code) << r.out;
    EXPECT_TRUE(Mentions(r.out, "TESTVOL")) << r.out;
  }
  if (c.joliet || c.udf) {
    const fs::path out = work / "7z";
    const auto l = RunTool("7z", {"l", c.udf ? "-tudf" : "-tiso", image}, ToolOptions().MergeErr());
    EXPECT_EQ(0, l.code) << l.out;
    const auto x = RunTool("7z", {"x", c.udf ? "-tudf" : "-tiso", "-o" + QString::fromStdString(out.string()), image},
                           ToolOptions().MergeErr());
    EXPECT_EQ(0, x.code) << x.out;
    EXPECT_FALSE(Mentions(x.out, "ERROR") || Mentions(x.out, "WARNING")) << x.out;
    ExpectSameFiles(src, out);
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, OutsideReaders, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
