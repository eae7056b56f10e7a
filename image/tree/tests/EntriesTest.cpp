// Files and folders of the tree: weights, names, records, totals, the cache copy,
// the session order and the sizes of tables read back from the written structures.

#include <gtest/gtest.h>

#include "foundation/streams/QelFileStream.h"
#include "image/iso/IsoBytes.h"
#include "image/iso/IsoRecords.h"
#include "image/tree/FindDataTime.h"
#include "image/tree/tests/TreeFixture.h"
#include "tests/support/TestEnvironment.h"

namespace {

using namespace treetest;

TFindData Fd(const QString& name, std::int64_t size, std::uint32_t attributes = 0) {
  TFindData fd;
  fd.fileName = name;
  fd.size = size;
  fd.attributes = attributes;
  fd.lastWriteTime = QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9), Qt::UTC);
  return fd;
}

std::unique_ptr<TQelFileStream> TempStream(const char* hint) {
  const fs::path p = fenwix::test::MakeTempDir(hint) / "s.bin";
  return TQelFileStream::Create_to_write(QString::fromStdString(p.string()));
}

std::string ReadAll(TStream& s) {
  std::string out(static_cast<std::size_t>(s.GetSize()), '\0');
  s.SetPosition(0);
  s.ReadBuffer(out.data(), static_cast<std::int64_t>(out.size()));
  return out;
}

TEST(FileEntries, DvdWeightsOrderTitleSetFiles) {
  const struct {
    const char* folder;
    const char* name;
    int weight;
  } cases[] = {
      {"VIDEO_TS", "VTS_03_2.VOB", 11160}, {"", "VTS_03_2.VOB", 0},
      {"VIDEO_TS", "VTS_3_1.VOB", 0},      {"VIDEO_TS", "VIDEO_TS.IFO", 11199},
      {"VIDEO_TS", "VTS_01_0.BUP", 11176}, {"AUDIO_TS", "AUDIO_PP.IFO", 32000},
      {"AUDIO_TS", "ATS_01_1.AOB", 31185}, {"VIDEO_TS", "README.TXT", 0},
      {"MOVIES", "VTS_01_1.VOB", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(c.weight, DvdFileWeight(c.folder, c.name)) << c.folder << "/" << c.name;

  TImageTree tree;

  tree.IncludeIso = tree.IncludeJoliet = tree.IncludeIsoFileVersion = true;
  TDirEntry* video = tree.rootdir().AddDir(Fd("video_ts", 0, FILE_ATTRIBUTE_DIRECTORY));
  for (const char* n : {"VTS_01_0.BUP", "VTS_01_2.VOB", "VTS_01_0.IFO", "VTS_01_1.VOB", "VTS_01_0.VOB"})
    video->AddFile(QStringLiteral("/nowhere/") + n, Fd(n, 10));
  EXPECT_EQ(0, tree.rootdir().AddFile("/nowhere/x", Fd("VTS_03_2.VOB", 1))->Weight());
  tree.rootdir().Sort();
  QStringList order;
  for (int i = 0; i < video->FileCount(); ++i) order << video->File(i)->JolietName();
  EXPECT_EQ(QStringList({"VTS_01_0.IFO", "VTS_01_0.VOB", "VTS_01_1.VOB", "VTS_01_2.VOB", "VTS_01_0.BUP"}), order);
}

TEST(FileEntries, HugeFilesAvStreamsAndSourcePaths) {
  TImageTree tree;
  tree.IncludeIso = tree.IncludeJoliet = tree.IncludeIsoFileVersion = true;
  EXPECT_TRUE(tree.rootdir().AddFile("/x/MOVIE.VOB", Fd("MOVIE.VOB", 1073741825))->IsHugeFile());
  EXPECT_FALSE(tree.rootdir().AddFile("/x/MOVIE.MKV", Fd("MOVIE.MKV", 1073741825))->IsHugeFile());
  // The Joliet extension decides, not the ISO name's (".M2T" once cut to 8.3).
  tree.SetIsoLevel1(true);
  EXPECT_TRUE(tree.rootdir().AddFile("/x/a.m2ts", Fd("clip.m2ts", 5))->IsAvStream());

  QString image, inner;
  EXPECT_TRUE(SplitIsoSourcePath("iso<a.iso>x\\y", image, inner));
  EXPECT_EQ("a.iso", image);
  EXPECT_EQ("x\\y", inner);
  EXPECT_TRUE(SplitIsoSourcePath("iso< /d/b.iso > z", image, inner));
  EXPECT_EQ("/d/b.iso", image);
  EXPECT_EQ("z", inner);
  for (const char* miss : {"iso<a", "ISO<a.iso>x", "iso<>x", "iso", "isoa.iso>x"}) {
    EXPECT_FALSE(SplitIsoSourcePath(miss, image, inner)) << miss;
    EXPECT_TRUE(image.isEmpty() && inner.isEmpty());
  }
}

TEST(FileEntries, TotalsFollowEveryChange) {
  TImageTree tree;
  tree.IncludeIso = tree.IncludeJoliet = tree.IncludeIsoFileVersion = true;
  TFileEntry* empty = tree.rootdir().AddFile("/x/e", Fd("e", 0));
  EXPECT_EQ(1u, empty->Fragments().size());
  EXPECT_EQ(0, empty->AllocationSize());
  TFileEntry* f = tree.rootdir().AddFile("/x/f", Fd("f", 5000));
  EXPECT_EQ(5000, tree.ScannedFilestotalSize());
  EXPECT_EQ(3, tree.ScannedFilestotalSectors());
  f->SetSize(2049);
  EXPECT_EQ(2049, tree.ScannedFilestotalSize());
  EXPECT_EQ(2, tree.ScannedFilestotalSectors());
  const fs::path src = fenwix::test::MakeTempDir("chg") / "n.bin";
  WriteBytes(src, 10000, 3);
  EXPECT_TRUE(f->ChangeSourceFile(QString::fromStdString(src.string()), false));
  EXPECT_EQ(10000, tree.ScannedFilestotalSize());
  EXPECT_EQ(5, tree.ScannedFilestotalSectors());
  EXPECT_EQ(3u, tree.CurrentFileIndex());
  EXPECT_TRUE(tree.rootdir().RemoveFile(f));
  EXPECT_FALSE(tree.rootdir().RemoveFile(f));
  EXPECT_EQ(0, tree.ScannedFilestotalSize());
  EXPECT_EQ(0, tree.ScannedFilestotalSectors());
  EXPECT_EQ(2u, tree.CurrentFileIndex());

  TOn_Media_File_Time t;
  TFileEntry* m = tree.rootdir().AddFile("/img/m", 0, t, "m", {{100, 2, 4096}, {102, 1, 100}, {200, 1, 10}}, 4206);
  EXPECT_FALSE(m->ChangeSourceFile("/elsewhere", false));
  EXPECT_TRUE(m->Fragmented());
  EXPECT_TRUE(m->Defragment());
  ASSERT_EQ(2u, m->Fragments().size());
  EXPECT_EQ(3u, m->Fragments()[0].alloc_len);
  EXPECT_FALSE(m->Defragment());
}

// The list keeps one fragment in place and others apart: every step must leave it
// holding what a plain vector given the same steps holds.
TEST(FragmentLists, FollowAVectorThroughEveryCount) {
  const Tfile_fragment a{1, 1, 100}, b{5, 2, 4096}, c{9, 1, 0};
  TFragmentList list;
  Tfile_fragment_Array model;
  const auto same = [&](const char* step) {
    ASSERT_EQ(model.size(), list.size()) << step;
    EXPECT_EQ(model.empty(), list.empty()) << step;
    const Tfile_fragment_Array copy = list.ToArray();
    for (std::size_t i = 0; i < model.size(); ++i)
      EXPECT_TRUE(copy[i].LBA == model[i].LBA && copy[i].alloc_len == model[i].alloc_len && copy[i].Len == model[i].Len)
          << step << " at " << i;
  };
  same("new");
  for (const Tfile_fragment& f : {a, b, c}) {
    list.push_back(f);
    model.push_back(f);
    same("push");
  }
  const TFragmentList kept = list;
  while (!model.empty()) {
    list.pop_back();
    model.pop_back();
    same("pop");
  }
  EXPECT_EQ(3u, kept.size()) << "a copy stands alone";
  for (const Tfile_fragment_Array& v : {Tfile_fragment_Array{}, {c}, {a, b}, {a, b, c}}) {
    list = v;
    model = v;
    same("assign");
    if (model.empty()) continue;
    list.back().Len += 1;
    model.back().Len += 1;
    same("change the last");
  }
}

TEST(FileEntries, NamesKeptInPlaceOrApart) {
  TImageTree tree;
  tree.IncludeIso = tree.IncludeJoliet = tree.IncludeIsoFileVersion = true;
  TFileEntry* f = tree.rootdir().AddFile("/x/name.txt", Fd("name.txt", 1));
  for (const QByteArray& iso : {QByteArray("NAME.TXT"), QByteArray(31, 'A'), QByteArray(40, 'B'), QByteArray("N.T")}) {
    f->SetCompIsoName(iso);
    EXPECT_EQ(iso, f->CompIsoName());
  }
  // Identifiers set from the long name stay what they were when it changes.
  f->SetJolietIdentifier("name.txt");
  f->SetUdfName("other.txt");
  f->SetJolietName("renamed.txt");
  EXPECT_EQ("name.txt", f->JolietIdentifier());
  EXPECT_EQ("other.txt", f->UdfName());
  f->SetJolietIdentifier("renamed.txt");
  f->SetJolietName("again.txt");
  EXPECT_EQ("renamed.txt", f->JolietIdentifier());
  EXPECT_EQ("/x/name.txt", f->OriginalFilePath());

  // A new source replaces the system's form of the old one too.
  const fs::path src = fenwix::test::MakeTempDir("names") / "new.bin";
  fenwix::test::WriteFile(src, "new bytes");
  f->SetNativeSourcePath("/x/old\xFF.txt");
  ASSERT_TRUE(f->ChangeSourceFile(QString::fromStdString(src.string()), false));
  EXPECT_TRUE(f->NativeSourcePath().isEmpty());
  const auto stream = f->GetMediaReadStream();
  ASSERT_NE(nullptr, stream);
  EXPECT_EQ("new bytes", ReadAll(*stream));
}

TEST(FileEntries, RecordOfALongJolietNameIsCappedAt254Bytes) {
  TImageTree tree;
  tree.IncludeIso = tree.IncludeJoliet = tree.IncludeIsoFileVersion = true;
  tree.IncludeIsoFileVersion = true;
  tree.IncludeCGMSInISO = true;
  const QString name = QString(116, u'n') + ".txt";
  TFileEntry* f = tree.rootdir().AddFile("/x", Fd(name, 1));
  tree.rootdir().MakeNamesUnique();
  EXPECT_EQ(254u, f->DirectoryRecordSize(true));
  auto s = TempStream("rec");
  std::int64_t pos = 2048 - 100;  // too little room: the record moves to the next block
  EXPECT_EQ(254u, f->WriteDirectoryRecord(*s, true, pos));
  EXPECT_EQ(2048 + 254, pos);
  const std::string bytes = ReadAll(*s);
  ASSERT_EQ(100u + 254u, bytes.size());
  const auto rec = ReadIsoDirRecord(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()) + 100, 254));
  ASSERT_EQ(214u, rec.Identifier.size());
  QString id;
  for (std::size_t i = 0; i < rec.Identifier.size(); i += 2)
    id += QChar(rec.Identifier[i] << 8 | rec.Identifier[i + 1]);
  EXPECT_TRUE(id.endsWith(".txt;1")) << id.toStdString();
}

struct TCopyCase {
  const char* name;
  int onDisk;  // -1: missing
  bool allow;
  std::int64_t written;
};

TEST(FileEntries, CacheCopyWritesExactlyTheRecordedSize) {
  const TCopyCase cases[] = {
      {"grown", 5000, true, 4096},       {"shrunk", 1000, true, 4096},      {"missing", -1, true, 4096},
      {"grownRefused", 5000, false, -1}, {"missingRefused", -1, false, -1}, {"same", 3000, true, 4096},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path src = fenwix::test::MakeTempDir("copy") / "src.bin";
    if (c.onDisk >= 0) WriteBytes(src, static_cast<std::size_t>(c.onDisk), 7);
    TImageTree tree;
    tree.IncludeIso = tree.IncludeJoliet = tree.IncludeIsoFileVersion = true;
    std::vector<TFILE_PROBLEM_KIND> asked;
    tree.OnFileError = [&](QObject*, TFILE_PROBLEM_KIND k, TFileEntry*) {
      asked.push_back(k);
      return c.allow;
    };
    TFileEntry* f = tree.rootdir().AddFile(QString::fromStdString(src.string()), Fd("src.bin", 3000));
    auto out = TempStream("out");
    if (c.written < 0) {
      EXPECT_THROW(f->CopyDataToStream(*out), EQelError);
      EXPECT_EQ(1u, asked.size());
      continue;
    }
    EXPECT_EQ(c.written, f->CopyDataToStream(*out));
    const std::string got = ReadAll(*out);
    ASSERT_EQ(4096u, got.size());
    const std::string source = c.onDisk > 0 ? fenwix::test::ReadFile(src) : std::string();
    const std::size_t kept = std::min<std::size_t>(source.size(), 3000);
    EXPECT_EQ(source.substr(0, kept), got.substr(0, kept));
    EXPECT_EQ(std::string(4096 - kept, '\0'), got.substr(kept));
    EXPECT_EQ(c.onDisk == 3000 ? 0u : 1u, asked.size());
  }
  // Nobody asked and the user chose nothing: a changed source fails with its name.
  const fs::path src = fenwix::test::MakeTempDir("copy") / "grown.bin";
  WriteBytes(src, 5000, 7);
  TImageTree tree;
  TFileEntry* f = tree.rootdir().AddFile(QString::fromStdString(src.string()), Fd("grown.bin", 3000));
  auto out = TempStream("out");
  try {
    f->CopyDataToStream(*out);
    ADD_FAILURE() << "a grown source was copied";
  } catch (const EQelIoError& e) {
    EXPECT_NE(std::string::npos, std::string(e.what()).find("grown.bin")) << e.what();
  }
}

// Folders and files take their times from the find data by the same rule.
TEST(FolderEntries, TakeTheirTimesFromFindDataAsFilesDo) {
  const QDateTime write(QDate(2024, 5, 6), QTime(7, 8, 9), Qt::UTC);
  struct Case {
    const char* name;
    QDateTime created, accessed;
    TDateTime creation, attributes;  // as recorded
  };
  const Case cases[] = {
      {"ordinary", QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5), Qt::UTC), write.addDays(30),
       FindDataTime(QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5), Qt::UTC)),
       FindDataTime(QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5), Qt::UTC))},
      // Created after the last write (a copied file): the earliest time is the creation.
      {"created later", write.addDays(2), write.addDays(3), FindDataTime(write), FindDataTime(write.addDays(2))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TImageTree tree;
    TFindData fd = Fd("Entry", 0);
    fd.creationTime = c.created;
    fd.lastAccessTime = c.accessed;
    const TBaseEntry* dir = tree.rootdir().AddDir(fd);
    const TBaseEntry* file = tree.rootdir().AddFile("/x/entry", fd);
    for (const TBaseEntry* e : {dir, file}) {
      EXPECT_DOUBLE_EQ(c.creation, e->UTCCreationTime());
      EXPECT_DOUBLE_EQ(FindDataTime(write), e->UTCModificationTime());
      EXPECT_DOUBLE_EQ(FindDataTime(c.accessed), e->UTCAccessTime());
      EXPECT_DOUBLE_EQ(c.attributes, e->UTCAttributesTime());
      EXPECT_EQ(SystemZoneOffsets().EastMinutesAt(FindDataTime(write)), e->TimeBiais());
    }
  }
}

TEST(FolderEntries, SearchesAndCounts) {
  TImageTree tree;
  tree.IncludeIso = tree.IncludeJoliet = tree.IncludeIsoFileVersion = true;
  TDirEntry& root = tree.rootdir();
  TDirEntry* a = root.AddDir(Fd("Alpha", 0, FILE_ATTRIBUTE_DIRECTORY));
  TDirEntry* b = root.AddDir(Fd("Beta", 0, FILE_ATTRIBUTE_DIRECTORY));
  TDirEntry* c = b->AddDir(Fd("Gamma", 0, FILE_ATTRIBUTE_DIRECTORY));
  TFileEntry* f = c->AddFile("/x/f", Fd("File.TXT", 10));
  b->AddFile("/x/g", Fd("g.dat", 20));
  EXPECT_EQ(b->File(0), root.FindAnyFileEntry("*.*", true));
  EXPECT_EQ(f, root.FindAnyFileEntry("file.txt", true));
  EXPECT_EQ(nullptr, root.FindAnyFileEntry("file.txt", false));
  EXPECT_EQ(c, root.FindPath("\\beta\\GAMMA"));
  EXPECT_EQ(nullptr, root.FindPath("beta\\delta"));
  EXPECT_EQ(c, root.FindAnyDirEntry("gamma", true));
  EXPECT_EQ(0, c->FindSubFileIndex("FILE.txt"));
  EXPECT_EQ(0, b->FindIsoSubDirIndex("gamma"));
  EXPECT_EQ(3, root.RecurseDirCount());
  EXPECT_EQ(2, root.RecurseFileCount());
  EXPECT_EQ(30, root.ContainedFileSize());
  EXPECT_EQ("\\Beta\\Gamma\\File.TXT", f->MediaFilePath());
  int n = 0;
  EXPECT_EQ(20, b->TotalSizeOfFileKind(".dat;.txt", n));
  EXPECT_EQ(1, n);
  // A file without an extension is not of any kind.
  b->AddFile("/x/h", Fd("noext", 5));
  n = 0;
  EXPECT_EQ(20, b->TotalSizeOfFileKind(".dat", n));
  EXPECT_EQ(1, n);
  EXPECT_TRUE(root.RemoveDir(a));
  EXPECT_EQ(2, root.RecurseDirCount());
}

}  // namespace
