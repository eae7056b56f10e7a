// Folder numbering: path tables in ECMA-119 order in both sessions of a multisession
// image (checked by isovfy too), the limit of 16-bit parent numbers, and an import
// that cannot be completed, which keeps nothing.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>

#include "foundation/streams/QelFileStream.h"
#include "image/iso/IsoBytes.h"
#include "image/iso/IsoRecords.h"
#include "image/tree/LayoutRefusal.h"
#include "image/tree/tests/TreeFixture.h"
#include "image/udf/UdfPrimitives.h"
#include "tests/support/QtPath.h"
#include "tests/support/TestEnvironment.h"

namespace {

using namespace treetest;
using fenwix::test::MakeTempDir;
using fenwix::test::ReadFile;
using fenwix::test::WriteFile;

std::span<const std::uint8_t> At(const std::string& image, std::size_t offset, std::size_t n) {
  EXPECT_LE(offset + n, image.size());
  return std::span(reinterpret_cast<const std::uint8_t*>(image.data()) + offset, n);
}

// ECMA-119 6.9.1 ordering of one identifier pair, the shorter padded with spaces.
bool PaddedLess(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, bool joliet) {
  for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
    const std::uint8_t pad = joliet && i % 2 == 0 ? 0 : 0x20;
    const std::uint8_t x = i < a.size() ? a[i] : pad, y = i < b.size() ? b[i] : pad;
    if (x != y) return x < y;
  }
  return false;
}

struct TPathEntry {
  std::uint32_t extent;
  std::uint16_t parent;
  std::vector<std::uint8_t> id;
};

std::vector<TPathEntry> ParsePathTable(const std::string& image, std::uint32_t lba, std::uint32_t size, bool big) {
  std::vector<TPathEntry> out;
  const auto t = At(image, std::size_t{lba} * 2048, size);
  for (std::size_t at = 0; at + 8 <= size;) {
    const std::size_t n = t[at];
    out.push_back({big ? GetBigEndian32(t.subspan(at + 2)) : GetLittleEndian32(t.subspan(at + 2)),
                   big ? GetBigEndian16(t.subspan(at + 6)) : GetLittleEndian16(t.subspan(at + 6)),
                   std::vector<std::uint8_t>(t.begin() + at + 8, t.begin() + at + 8 + n)});
    at += IsoPathTableEntryLength(n);
  }
  return out;
}

// Both path tables of every descriptor of the session at sector session: equal, and in
// ECMA-119 order (by level, parent number, identifier). Answers the descriptors seen.
int ExpectEcmaPathTables(const std::string& image, std::uint32_t session) {
  int seen = 0;
  for (std::uint32_t s = session + 16;; ++s) {
    const auto vd = At(image, std::size_t{s} * 2048, 2048);
    if (vd[0] == 255) break;
    const bool joliet = vd[0] == 2;
    const std::uint32_t size = GetLittleEndian32(vd.subspan(132));
    const auto L = ParsePathTable(image, GetLittleEndian32(vd.subspan(140)), size, false);
    const auto M = ParsePathTable(image, GetBigEndian32(vd.subspan(148)), size, true);
    ++seen;
    EXPECT_EQ(L.size(), M.size());
    if (L.size() != M.size()) return -1;
    std::vector<int> level(L.size() + 1, 0);
    for (std::size_t i = 0; i < L.size(); ++i) {
      SCOPED_TRACE(testing::Message() << "descriptor at " << s << ", entry " << i + 1);
      EXPECT_EQ(L[i].extent, M[i].extent);
      EXPECT_EQ(L[i].parent, M[i].parent);
      EXPECT_TRUE(L[i].id == M[i].id);
      if (i == 0) continue;
      EXPECT_LT(L[i].parent, i + 1) << "a parent comes before its folders";
      if (L[i].parent >= i + 1) return -1;
      level[i + 1] = level[L[i].parent] + 1;
      EXPECT_LE(level[i], level[i + 1]);
      EXPECT_LE(L[i - 1].parent, L[i].parent);
      if (L[i - 1].parent == L[i].parent) {
        EXPECT_TRUE(PaddedLess(L[i - 1].id, L[i].id, joliet));
      }
    }
  }
  return seen;
}

// A copy of the image whose sectors 16 on hold the descriptors of the session at
// start, as a drive presents the last session: tools that read sector 16 see it.
fs::path SessionView(const fs::path& image, std::uint32_t start) {
  fs::path view = image.string() + ".view";
  fs::copy_file(image, view, fs::copy_options::overwrite_existing);
  std::string bytes = ReadFile(image);
  std::fstream out(view, std::ios::in | std::ios::out | std::ios::binary);
  for (std::uint32_t s = 16;; ++s) {
    const std::string vd = bytes.substr(std::size_t{start + s} * 2048, 2048);
    out.seekp(std::streamoff{s} * 2048);
    out.write(vd.data(), 2048);
    if (static_cast<std::uint8_t>(vd[0]) == 255) break;
  }
  return view;
}

TOn_Media_File_Time Now() {
  TOn_Media_File_Time t;
  InitMediaTimesNow(t);
  return t;
}

TEST(FolderNumbering, PathTablesInEcmaOrderInBothSessions) {
  const fs::path dir = MakeTempDir("order");
  for (const char* f : {"one.txt", "two.txt", "three.txt"}) WriteFile(dir / f, f);
  TFindData fd;
  const auto addFile = [&](TDirEntry* d, const char* name) {
    ASSERT_TRUE(FindFirstFileLong(Q(dir / name), fd));
    d->AddFile(Q(dir / name), fd);
  };
  // Created so that creation order, name order and parent order all disagree.
  TImageTree first;
  first.IncludeIso = first.IncludeJoliet = true;
  TDirEntry& r1 = first.rootdir();
  TDirEntry* z = r1.AddDir("Zeta", Now(), 0xFFFF);
  TDirEntry* a = r1.AddDir("alpha", Now(), 0xFFFF);
  addFile(a->AddDir("inner", Now(), 0xFFFF), "one.txt");
  addFile(z->AddDir("b-folder", Now(), 0xFFFF)->AddDir("deep", Now(), 0xFFFF), "two.txt");
  z->AddDir("a folder", Now(), 0xFFFF);
  const fs::path image1 = dir / "s1.iso";
  const std::int64_t size1 = BuildImage(first, image1);
  ASSERT_GT(size1, 0);
  EXPECT_EQ(2, ExpectEcmaPathTables(ReadFile(image1), 0));

  // Session 2: folders of its own first, then the previous session merged behind them.
  TImageTree second;
  second.IncludeIso = second.IncludeJoliet = true;
  TDirEntry& r2 = second.rootdir();
  addFile(r2.AddDir("New", Now(), 0xFFFF)->AddDir("Zeta", Now(), 0xFFFF), "three.txt");
  second.SetHasHDFiles(true);
  {
    const auto media = TQelFileStream::Create_to_read(Q(image1));
    ASSERT_TRUE(second.ReadFileSystem(*media, 0));
  }
  const std::uint32_t start = static_cast<std::uint32_t>(size1 / 2048 + 15) / 16 * 16;
  ASSERT_TRUE(second.SetSessionLimit(start, 100000));
  const fs::path part = dir / "s2.part";
  ASSERT_GT(BuildImage(second, part), 0);
  const fs::path image2 = dir / "s2.iso";
  fs::copy_file(image1, image2);
  {
    std::fstream out(image2, std::ios::in | std::ios::out | std::ios::binary);
    out.seekp(std::streamoff{start} * 2048);
    const std::string bytes = ReadFile(part);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  const std::string both = ReadFile(image2);
  EXPECT_EQ(2, ExpectEcmaPathTables(both, 0));
  EXPECT_EQ(2, ExpectEcmaPathTables(both, start));
  for (const fs::path& session : {image2, SessionView(image2, start)}) {
    const ToolResult vfy = RunTool("isovfy", {Q(session)}, ToolOptions().MergeErr());
    EXPECT_NE(std::string::npos, vfy.out.find("No errors found")) << session << "\n" << vfy.out;
  }
  const ToolResult l =
      RunTool("isoinfo", {"-J", "-f", "-i", Q(image2), "-T", QString::number(start)}, ToolOptions().MergeErr());
  for (const char* path :
       {"/alpha/inner/one.txt", "/Zeta/b-folder/deep/two.txt", "/New/Zeta/three.txt", "/Zeta/a folder"})
    EXPECT_NE(std::string::npos, l.out.find(path)) << path << "\n" << l.out;
}

// Writes nothing, counts the bytes.
class TCountingSink : public TStream {
 public:
  int64_t Write(const void*, int64_t Count) override { return FPos += Count, Count; }
  int64_t Read(void*, int64_t) override { return 0; }
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override {
    if (Origin == TSeekOrigin::soBeginning) FPos = Offset;
    if (Origin == TSeekOrigin::soCurrent) FPos += Offset;
    return FPos;
  }
  int64_t GetSize() override { return FPos; }
  void SetSize(int64_t) override {}

 private:
  int64_t FPos = 0;
};

// 256 folders of 255 folders each: 65 536 folders, 65 537 with the root.
void AddManyFolders(TImageTree& tree) {
  const TOn_Media_File_Time t = Now();
  for (int i = 0; i < 256; ++i) {
    TDirEntry* top = tree.rootdir().AddDir(QString::number(i), t, 0xFFFF);
    for (int j = 0; j < 255; ++j) top->AddDir(QString::number(j), t, 0xFFFF);
  }
}

TEST(FolderNumbering, MoreFoldersThanAPathTableCanNumber) {
  TImageTree tree;
  AddManyFolders(tree);
  ASSERT_EQ(65536, tree.TotalDirCount());
  tree.IncludeIso = true;
  tree.IncludeJoliet = true;
  TCountingSink sink;
  try {
    tree.BuildStructures(sink);
    ADD_FAILURE() << "65 537 folders numbered in 16 bits";
  } catch (const ELayoutRefused& e) {
    EXPECT_EQ(ELayoutRefused::LR_FOLDER_COUNT, e.Limit());
    EXPECT_NE(std::string::npos, std::string(e.what()).find("at most 65535")) << e.what();
  }
  // Two folders fewer: 65 535 with the root, the most a path table numbers.
  tree.rootdir().Dir(0)->RemoveDir(0);
  tree.rootdir().Dir(0)->RemoveDir(0);
  TCountingSink fits;
  ASSERT_TRUE(tree.BuildStructures(fits));
  EXPECT_EQ(65535u, tree.rootdir().Dir(255)->Dir(254)->iso_dir_index());

  // UDF alone numbers no folders in 16 bits: the whole tree, read by udfinfo and 7-Zip.
  TImageTree udf;
  AddManyFolders(udf);
  udf.IncludeUdf = true;
  udf.SetUDF_Rev(UDF_201);
  char shm[] = "/dev/shm/fenwix-folders-XXXXXX";
  const bool tmpfs = fs::is_directory("/dev/shm") && ::mkdtemp(shm);
  const fs::path work = tmpfs ? fs::path(shm) : MakeTempDir("folders");
  const fs::path image = work / "folders.iso";
  ASSERT_GT(BuildImage(udf, image), 0);
  const ToolResult info = RunTool("udfinfo", {Q(image)}, ToolOptions().MergeErr());
  EXPECT_EQ(0, info.code) << info.out;
  EXPECT_NE(std::string::npos, info.out.find("numdirs=65537")) << info.out;
  const ToolResult z = RunTool("7z", {"l", "-tudf", Q(image)}, ToolOptions().MergeErr());
  EXPECT_EQ(0, z.code);
  std::istringstream lines(z.out);
  int folders = 0;
  for (std::string line; std::getline(lines, line);) folders += line.find(" D....") != std::string::npos ? 1 : 0;
  EXPECT_EQ(65536, folders);
  if (tmpfs) fs::remove_all(work);
}

// A previous session whose folders cannot all be read is no previous session: nothing
// of it joins the tree, and the new files stay as they were.
TEST(FolderNumbering, ImportThatCannotBeCompletedKeepsNothing) {
  const fs::path dir = MakeTempDir("broken");
  WriteFile(dir / "s1" / "A" / "a.txt", "a");
  WriteFile(dir / "s1" / "B" / "b.txt", "b");
  WriteFile(dir / "new.txt", "new");
  TImageTree first;
  first.IncludeIso = first.IncludeJoliet = true;
  first.SetSourceRoot(Q(dir / "s1"));
  ASSERT_TRUE(first.ScanSingle());
  const fs::path image = dir / "s1.iso";
  ASSERT_GT(BuildImage(first, image), 0);
  // Folder B of the Joliet path table (the one read) points past the image's end.
  const std::uint32_t l = first.Volume().Joliet.LPathTableLba;
  {
    std::string bytes = ReadFile(image);
    std::size_t at = std::size_t{l} * 2048 + 10;                          // past the root's entry
    at += IsoPathTableEntryLength(static_cast<std::uint8_t>(bytes[at]));  // past A
    const std::uint32_t far = 0x00FFFFFF;
    std::memcpy(bytes.data() + at + 2, &far, 4);
    WriteFile(image, bytes);
  }
  TImageTree second;
  second.IncludeIso = second.IncludeJoliet = true;
  std::vector<std::pair<TLog_Kind, QString>> log;
  second.OnLog = [&](QObject*, TLog_Kind k, const QString& t, const TFormatArgs& a) {
    log.emplace_back(k, SafeFormat(t, a));
  };
  second.SetSourceRoot(Q(dir / "new.txt"));
  ASSERT_TRUE(second.ScanSingle());
  const auto media = TQelFileStream::Create_to_read(Q(image));
  EXPECT_FALSE(second.ReadFileSystem(*media, 0));
  EXPECT_FALSE(second.HasPrecedentSession());
  EXPECT_EQ(0, second.TotalDirCount());
  EXPECT_EQ(1, second.TotalFilecount());
  EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const auto& e) {
    return e.first == LK_ERROR && e.second.contains("nothing of it is imported");
  }));
}

}  // namespace
