// A file larger than one ISO 9660 extent gets multi-extent records in the ISO and
// Joliet tables, so ISO-side readers see its real size.

#include <gtest/gtest.h>

#include <fstream>

#include "foundation/streams/QelFileStream.h"
#include "image/read/FileSystemReader.h"
#include "image/read/IsoTreeReader.h"
#include "image/tree/tests/TreeFixture.h"
#include "tests/support/TestEnvironment.h"

namespace {

using namespace treetest;

TEST(HugeFileRecords, IsoAndJolietSeeTheWholeSizeOfA45GiBFile) {
  const fs::path src = fenwix::test::MakeTempDir("huge");
  { std::ofstream(src / "big.bin").put('b'); }
  const std::int64_t size = (9LL << 29) + 5;  // 4.5 GiB + 5
  fs::resize_file(src / "big.bin", static_cast<std::uintmax_t>(size));
  fenwix::test::WriteFile(src / "zz_after.txt", "after the big one");
  TImageTree tree;
  tree.IncludeIso = tree.IncludeJoliet = tree.IncludeIsoFileVersion = true;
  tree.IncludeUdf = true;
  ScanInto(tree.rootdir(), src);
  const fs::path img = fenwix::test::MakeTempDir("hugeimg") / "huge.iso";
  ASSERT_EQ(tree.ImageSize() * 2048, BuildImage(tree, img));
  const QString image = QString::fromStdString(img.string());

  // isoinfo lists one line per extent: 4 GiB - 2 KiB, then the rest.
  const std::string first = std::to_string(0xFFFFF800LL), rest = std::to_string(size - 0xFFFFF800LL);
  for (const bool joliet : {false, true}) {
    QStringList args{"-l", "-i", image};
    if (joliet) args.prepend("-J");
    const ToolResult l = RunTool("isoinfo", args, ToolOptions().MergeErr());
    ASSERT_EQ(0, l.code) << l.out;
    EXPECT_NE(std::string::npos, l.out.find(first)) << l.out;
    EXPECT_NE(std::string::npos, l.out.find(rest)) << l.out;
  }
  EXPECT_EQ(0, RunTool("udfinfo", {image}, ToolOptions().MergeErr()).code);
  const ToolResult x = RunTool("xorriso", {"-indev", image, "-find", "/", "-exec", "lsdl"}, ToolOptions().MergeErr());
  ASSERT_EQ(0, x.code) << x.out;
  EXPECT_NE(std::string::npos, x.out.find(std::to_string(size))) << x.out;
  const fs::path out = fenwix::test::MakeTempDir("hugex") / "after.txt";
  const ToolResult e = RunTool(
      "xorriso", {"-osirrox", "on", "-indev", image, "-extract", "/zz_after.txt", QString::fromStdString(out.string())},
      ToolOptions().MergeErr());
  ASSERT_EQ(0, e.code) << e.out;
  EXPECT_EQ("after the big one", fenwix::test::ReadFile(out));

  // Our own reader joins the extents again (Joliet side, then ISO side).
  const auto file = TQelFileStream::Create_to_read(image);
  TStreamSectorSource s(*file);
  TFileSystemReadResult r;
  ASSERT_TRUE(ReadFileSystem(s, 0, {}, r));
  ASSERT_EQ(TFsReadKind::Udf, r.Kind);
  for (const bool joliet : {true, false}) {
    SCOPED_TRACE(joliet);
    TFsReadOptions options;
    QStringList log;
    TFsReadState state{s, options, log};
    TImportedDir root;
    ASSERT_TRUE(ReadLPathTable(state, joliet ? r.Scan.Joliet : r.Scan.Iso, joliet, root));
    const TImportedFile* big = root.FindFile("big.bin");
    ASSERT_NE(nullptr, big);
    EXPECT_EQ(size, big->Size);
    EXPECT_EQ(2u, big->Fragments.size());
  }
}

}  // namespace
