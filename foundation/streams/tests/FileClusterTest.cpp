#include <gtest/gtest.h>
#include <sys/stat.h>

#include "foundation/streams/FileCluster.h"
#include "foundation/streams/FileClusterStream.h"
#include "foundation/streams/tests/ClusterTestSupport.h"

namespace {

using fenwix::test::MakeTempDir;
namespace fs = std::filesystem;

QStringList Names(const TFileCluster& c) {
  QStringList out;
  for (int i = 0; i < c.Count(); ++i)
    out << QString::fromStdString(fs::path(c.GetAtom(i)->FileName().toStdString()).filename().string());
  return out;
}

TEST(FileCluster, SemicolonListKeepsShortAndQuotedEntries) {
  const auto dir = MakeTempDir();
  for (const char* name : {"a.vob", "b", "c.vob", "x y.vob", "z.vob"}) MakeFile(dir, name, "1");
  const QString d = Q(dir) + "/";
  auto three = TFileCluster::CreateMultifileCluster(d + "a.vob;" + d + "b;" + d + "c.vob");
  EXPECT_EQ(Names(*three), QStringList({"a.vob", "b", "c.vob"}));
  auto two = TFileCluster::CreateMultifileCluster("\"" + d + "x y.vob\";" + d + "z.vob");
  EXPECT_EQ(Names(*two), QStringList({"x y.vob", "z.vob"}));
  // Missing entries are skipped.
  auto one = TFileCluster::CreateMultifileCluster(d + "missing;" + d + "b");
  EXPECT_EQ(Names(*one), QStringList({"b"}));
}

TEST(FileCluster, FileNamesTextRoundTrip) {
  const auto dir = MakeTempDir();
  MakeFile(dir, "p q.ts", "12");
  MakeFile(dir, "r.ts", "345");
  TFileCluster c;
  c.SetPath(Q(dir));
  c.Setfile_names("\"" + Q(dir) + "/p q.ts\", '" + Q(dir) + "/r.ts'");
  ASSERT_EQ(c.Count(), 2);
  EXPECT_EQ(c.file_names(), QStringLiteral("\"p q.ts\" \"r.ts\""));
  EXPECT_EQ(c.Size(), 5);
}

TEST(FileCluster, VobReaderStartsAtTheNamedPart) {
  const auto dir = MakeTempDir();
  for (int part = 0; part <= 6; ++part) MakeFile(dir, QString::asprintf("VTS_03_%d.VOB", part).toStdString(), "v");
  MakeFile(dir, "VIDEO_TS.VOB", "m");
  EXPECT_EQ(Names(*TFileCluster::CreateVobCluster(Q(dir / "VTS_03_4.VOB"))),
            QStringList({"VTS_03_4.VOB", "VTS_03_5.VOB", "VTS_03_6.VOB"}));
  EXPECT_EQ(TFileCluster::CreateVobCluster(Q(dir / "VTS_03_0.VOB"))->Count(), 1);
  EXPECT_EQ(TFileCluster::CreateVobCluster(Q(dir / "VIDEO_TS.VOB"))->Count(), 1);
  EXPECT_EQ(TFileCluster::CreateVobCluster(Q(dir), 3, false)->Count(), 6);
}

TEST(FileCluster, VobSetReaderTakesTheWholeTitleSet) {
  const auto dir = MakeTempDir();
  // Lower-case names from a disc copied on Linux are found all the same.
  for (int part = 0; part <= 3; ++part) MakeFile(dir, QString::asprintf("vts_03_%d.vob", part).toStdString(), "v");
  MakeFile(dir, "VIDEO_TS.VOB", "m");
  EXPECT_EQ(Names(*TFileCluster::CreateVobSetReaderCluster(Q(dir / "VTS_03_4.VOB"), false)),
            QStringList({"vts_03_1.vob", "vts_03_2.vob", "vts_03_3.vob"}));
  EXPECT_EQ(Names(*TFileCluster::CreateVobSetReaderCluster(Q(dir / "VTS_03_0.IFO"), true)),
            QStringList({"vts_03_0.vob"}));
  EXPECT_EQ(Names(*TFileCluster::CreateVobSetReaderCluster(Q(dir / "VIDEO_TS.IFO"), false)),
            QStringList({"VIDEO_TS.VOB"}));
}

TEST(FileCluster, NumberedPartsInBothNamings) {
  const auto dir = MakeTempDir();
  for (const char* name :
       {"movie.ts", "movie.001", "movie.002", "clip.01.mpg", "clip.02.mpg", "clip.03.mpg", "clip.05.mpg"})
    MakeFile(dir, name, "x");
  EXPECT_EQ(Names(*TFileCluster::CreateTsCluster(Q(dir / "movie.ts"))),
            QStringList({"movie.ts", "movie.001", "movie.002"}));
  EXPECT_EQ(Names(*TFileCluster::CreateCluster(Q(dir / "clip.01.mpg"))),
            QStringList({"clip.01.mpg", "clip.02.mpg", "clip.03.mpg"}));
}

TEST(FileCluster, ASeriesOpenedAtOneOfItsPartsHoldsEachPartOnce) {
  const auto dir = MakeTempDir();
  for (const char* name : {"movie.001", "movie.002", "movie.003"}) MakeFile(dir, name, "0123456789");
  const auto fromFirst = TFileCluster::CreateTsCluster(Q(dir / "movie.001"));
  EXPECT_EQ(Names(*fromFirst), QStringList({"movie.001", "movie.002", "movie.003"}));
  EXPECT_EQ(fromFirst->Size(), 30);
  EXPECT_EQ(Names(*TFileCluster::CreateCluster(Q(dir / "movie.002"))), QStringList({"movie.002", "movie.003"}));
  EXPECT_EQ(Names(*TFileCluster::CreateCluster(Q(dir / "movie.003"))), QStringList({"movie.003"}));
}

TEST(FileCluster, SpannedWriterMakesOnePartPerGiB) {
  const auto dir = MakeTempDir();
  EXPECT_EQ(Names(TFileCluster::CreateSpannedWriterStream(Q(dir / "x.cache"), 0)->FileCluster()),
            QStringList({"x.cache"}));
  auto stream = TFileCluster::CreateSpannedWriterStream(Q(dir / "x.cache"), kSpannedPartSize);
  EXPECT_EQ(Names(stream->FileCluster()), QStringList({"x.cache", "x.cac00"}));
  EXPECT_EQ(stream->FileCluster().GetAtom(1)->MaxFileSize(), kSpannedPartSize);
}

TEST(FileCluster, SpannedReaderReadsPastOneHundredParts) {
  const auto dir = MakeTempDir();
  MakeFile(dir, "x.cache", "b");
  for (int k = 0; k <= 101; ++k) MakeFile(dir, QString::asprintf("x.cac%02d", k).toStdString(), "p");
  auto stream = TFileCluster::CreateSpannedReaderStream(Q(dir / "x.cache"));
  ASSERT_EQ(stream->FileCluster().Count(), 103);
  EXPECT_TRUE(stream->FileCluster().GetAtom(102)->FileName().endsWith("x.cac101"));
  EXPECT_EQ(stream->GetSize(), 103);
}

TEST(FileCluster, LimitedAtomsOverExistingFilesLeaveNoGap) {
  const auto dir = MakeTempDir();
  TFileCluster c;
  c.AddFileAtom(MakeFile(dir, "a", std::string(10, 'a')), 100);
  c.AddFileAtom(MakeFile(dir, "b", std::string(20, 'b')), 100);
  EXPECT_EQ(c.GetAtom(0)->MaxFileSize(), 10);
  EXPECT_EQ(c.GetAtom(1)->Cluster_offset(), 10);
  auto rw = c.GetRWStream();
  ASSERT_TRUE(rw);
  EXPECT_EQ(rw->GetPosition(), 30);
  rw->Seek(12, TSeekOrigin::soBeginning);
  EXPECT_EQ(rw->CurrentFileIndex(), 1);
}

TEST(FileCluster, CheckAndFixReportsAndShiftsOffsets) {
  const auto dir = MakeTempDir();
  TFileCluster c;
  c.AddFileAtom(MakeFile(dir, "a", std::string(10, 'a')));
  c.AddFileAtom(MakeFile(dir, "b", std::string(20, 'b')));
  c.AddFileAtom(MakeFile(dir, "c", std::string(5, 'c')));
  QString mf;
  EXPECT_TRUE(c.Check(mf));
  MakeFile(dir, "a", std::string(4, 'a'));
  fs::remove(dir / "b");
  EXPECT_FALSE(c.Check(mf));
  EXPECT_EQ(mf, Q(dir / "a"));

  QStringList report;
  EXPECT_EQ(c.Check_and_fix(&report), 2);
  ASSERT_EQ(report.size(), 2);
  EXPECT_EQ(report[0], QStringLiteral("File \"a\" changed: expected size 10 bytes, got 4.\r\n"));
  EXPECT_EQ(report[1], "File \"" + Q(dir / "b") + "\" not found: expected size 20 bytes.\r\n");
  EXPECT_EQ(c.GetAtom(1)->Cluster_offset(), 4);
  EXPECT_EQ(c.GetAtom(2)->Cluster_offset(), 4);
  EXPECT_EQ(c.Size(), 9);
}

TEST(FileCluster, PathsEqualsAssignAndDelete) {
  const auto dir = MakeTempDir();
  TFileCluster empty1, empty2;
  EXPECT_FALSE(empty1.Equals(&empty2));
  EXPECT_TRUE(empty1.Equals(&empty1));

  // An empty Path keeps relative names relative.
  TFileCluster rel;
  rel.SetPath("");
  EXPECT_EQ(rel.Path(), QString());
  rel.AddFileAtom("a.vob");
  EXPECT_EQ(rel.GetAtom(0)->FileName(), QStringLiteral("a.vob"));

  TFileCluster c;
  c.AddFileAtom(MakeFile(dir, "one", "1"));
  c.AddFileAtom(MakeFile(dir / "sub", "two", "22"));
  EXPECT_EQ(c.Path(), Q(dir) + "/");
  EXPECT_EQ(c.GetAtom(1)->StoredFileName(), QStringLiteral("sub/two"));
  // A name outside the cluster's folder stays whole.
  const auto other = MakeTempDir();
  c.AddFileAtom(MakeFile(other, "three", "333"));
  EXPECT_EQ(c.GetAtom(2)->FileName(), Q(other / "three"));

  TFileCluster copy;
  copy.Assign(c);
  EXPECT_TRUE(copy.Equals(&c));
  EXPECT_EQ(copy.GetAtom(2)->Cluster_offset(), 3);

  // A link to a folder is removed as a link; the folder stays.
  fs::create_directory(dir / "target");
  fs::create_directory_symlink(dir / "target", dir / "link");
  TFileCluster links;
  links.AddFileAtom(Q(dir / "link"));
  EXPECT_TRUE(links.Delete());
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "link")));
  EXPECT_TRUE(fs::is_directory(dir / "target"));

  EXPECT_TRUE(c.Exists());
  auto owned = std::make_unique<TFileCluster>();
  owned->Assign(c);
  owned->SetDeleteOnDestroy(true);
  auto stream = TFileCluster::GetReadStream(std::move(owned));
  ASSERT_TRUE(stream);
  EXPECT_EQ(stream->GetSize(), 6);
  stream.reset();
  EXPECT_FALSE(fs::exists(dir / "one"));
  EXPECT_FALSE(fs::exists(other / "three"));
  EXPECT_FALSE(c.Exists());
}

}  // namespace
