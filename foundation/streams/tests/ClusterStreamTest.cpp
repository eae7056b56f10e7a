#include <gtest/gtest.h>

#include "foundation/streams/FileClusterStream.h"
#include "foundation/streams/FileClusterVoidStream.h"
#include "foundation/streams/tests/ClusterTestSupport.h"
#include "foundation/streams/tests/MemoryStream.h"

namespace {

using fenwix::test::MakeTempDir;
namespace fs = std::filesystem;

struct TenAndTwenty {
  fs::path dir = MakeTempDir();
  std::string first = Pattern(10, 1), second = Pattern(20, 100);
  TFileCluster cluster;
  TenAndTwenty() {
    cluster.AddFileAtom(MakeFile(dir, "one", first));
    cluster.AddFileAtom(MakeFile(dir, "two", second));
  }
};

std::string ReadN(TStream& s, int64_t n) {
  std::string out(static_cast<size_t>(n), '\0');
  out.resize(static_cast<size_t>(s.Read(out.data(), n)));
  return out;
}

TEST(ClusterStream, ReadOnlyReadsAcrossTheBorderAndClampsSeeks) {
  TenAndTwenty f;
  TFileClusterReadOnlyStream s(f.cluster);
  EXPECT_EQ(f.cluster.Stream(), &s);
  EXPECT_EQ(s.GetSize(), 30);
  EXPECT_EQ(ReadN(s, 30), f.first + f.second);
  EXPECT_EQ(ReadN(s, 1), "");

  EXPECT_EQ(s.Seek(10, TSeekOrigin::soBeginning), 10);
  EXPECT_EQ(s.CurrentFileIndex(), 0);  // the border belongs to the earlier file
  EXPECT_EQ(ReadN(s, 5), f.second.substr(0, 5));
  EXPECT_EQ(s.Seek(-3, TSeekOrigin::soCurrent), 12);
  EXPECT_EQ(ReadN(s, 4), f.second.substr(2, 4));
  EXPECT_EQ(s.Seek(-5, TSeekOrigin::soBeginning), 0);
  EXPECT_EQ(s.Seek(50, TSeekOrigin::soBeginning), 30);
  EXPECT_EQ(s.Seek(-25, TSeekOrigin::soEnd), 5);
  EXPECT_EQ(ReadN(s, 10), (f.first + f.second).substr(5, 10));

  EXPECT_EQ(s.Write("abc", 3), 0);
  s.SetSize(3);
  EXPECT_EQ(s.GetSize(), 30);
  EXPECT_EQ(fs::file_size(f.dir / "one"), 10u);
}

TEST(ClusterStream, ReadOnlyRefusesMissingOrChangedFiles) {
  TenAndTwenty f;
  MakeFile(f.dir, "two", "shorter");
  try {
    TFileClusterReadOnlyStream s(f.cluster);
    FAIL() << "no error";
  } catch (const EStreamError& e) {
    EXPECT_EQ(QString::fromUtf8(e.what()), "File \"" + Q(f.dir / "two") + "\" missing or modified");
  }
  EXPECT_EQ(f.cluster.Stream(), nullptr);
  EXPECT_FALSE(f.cluster.GetReadStream());
  fs::remove(f.dir / "two");
  EXPECT_FALSE(f.cluster.GetReadStream());
}

TEST(ClusterStream, AFileThatShrinksAfterOpeningIsAReadError) {
  TenAndTwenty f;
  TFileClusterReadOnlyStream s(f.cluster);
  fs::resize_file(f.dir / "two", 5);
  std::string buffer(30, '\0');
  EXPECT_THROW(s.Read(buffer.data(), 30), EReadError);
  // What was placed sits at its own offset, and the position counts only that.
  EXPECT_EQ(buffer.substr(0, 15), f.first + f.second.substr(0, 5));
  EXPECT_EQ(s.GetPosition(), 15);
}

TEST(ClusterStream, ReadWriteStandsAtTheEndAndCutsWritesAtTheLastRoom) {
  TenAndTwenty f;
  auto rw = f.cluster.GetRWStream();
  ASSERT_TRUE(rw);
  EXPECT_EQ(rw->GetPosition(), 30);

  const auto dir = MakeTempDir();
  TFileCluster limited;
  limited.AddFileAtom(Q(dir / "a"), 8);
  limited.AddFileAtom(Q(dir / "sub/b"), 8);
  TFileClusterRWStream s(limited);
  EXPECT_EQ(s.GetPosition(), 0);
  const std::string data = Pattern(20);
  EXPECT_EQ(s.Write(data.data(), 20), 16);
  EXPECT_EQ(s.GetSize(), 16);
  EXPECT_EQ(fenwix::test::ReadFile(dir / "a"), data.substr(0, 8));
  EXPECT_EQ(fenwix::test::ReadFile(dir / "sub/b"), data.substr(8, 8));
  EXPECT_THROW(s.WriteBuffer(data.data(), 1), EWriteError);

  s.SetSize(4);
  EXPECT_EQ(s.GetSize(), 4);
  EXPECT_EQ(fs::file_size(dir / "a"), 4u);
  EXPECT_EQ(fs::file_size(dir / "sub/b"), 0u);
  s.SetSize(100);
  EXPECT_EQ(s.GetSize(), 16);

  // A file without a limit keeps what a resize gives it.
  TFileCluster open;
  open.AddFileAtom(Q(dir / "free"));
  TFileClusterRWStream u(open);
  u.WriteBuffer(data.data(), 10);
  u.SetSize(5);
  EXPECT_EQ(u.GetSize(), 5);
  EXPECT_EQ(fs::file_size(dir / "free"), 5u);
}

TEST(ClusterStream, SpannedCacheSplitsAWriteAtTheGiBBorder) {
  const auto dir = MakeTempDir();
  const std::string data = Pattern(16, 7);
  {
    auto w = TFileCluster::CreateSpannedWriterStream(Q(dir / "x.cache"), 2 * kSpannedPartSize);
    ASSERT_EQ(w->FileCluster().Count(), 3);
    w->SetSize(kSpannedPartSize - 4);  // sparse
    EXPECT_FALSE(fs::exists(dir / "x.cac00"));
    ASSERT_EQ(w->Seek(kSpannedPartSize - 4, TSeekOrigin::soBeginning), kSpannedPartSize - 4);
    w->WriteBuffer(data.data(), 16);
    EXPECT_EQ(w->GetSize(), kSpannedPartSize + 12);
  }
  EXPECT_EQ(fs::file_size(dir / "x.cache"), static_cast<uintmax_t>(kSpannedPartSize));
  EXPECT_EQ(ReadAt(dir / "x.cache", kSpannedPartSize - 4, 4), data.substr(0, 4));
  EXPECT_EQ(fenwix::test::ReadFile(dir / "x.cac00"), data.substr(4));
  EXPECT_FALSE(fs::exists(dir / "x.cac01"));

  auto r = TFileCluster::CreateSpannedReaderStream(Q(dir / "x.cache"));
  EXPECT_EQ(r->GetSize(), kSpannedPartSize + 12);
  r->Seek(kSpannedPartSize - 4, TSeekOrigin::soBeginning);
  EXPECT_EQ(ReadN(*r, 100), data);
}

TEST(ClusterStream, ReadsAcrossSparseGiBParts) {
  const auto dir = MakeTempDir();
  MakeSparseFile(dir / "big.cache", kSpannedPartSize, kSpannedPartSize - 3, "end");
  MakeSparseFile(dir / "big.cac00", kSpannedPartSize, 0, "start");
  MakeSparseFile(dir / "big.cac01", 7, 0, "tail123");
  auto r = TFileCluster::CreateSpannedReaderStream(Q(dir / "big.cache"));
  ASSERT_EQ(r->GetSize(), 2 * kSpannedPartSize + 7);
  r->Seek(kSpannedPartSize - 3, TSeekOrigin::soBeginning);
  EXPECT_EQ(ReadN(*r, 8), "endstart");
  r->Seek(-8, TSeekOrigin::soEnd);
  EXPECT_EQ(ReadN(*r, 20), std::string(1, '\0') + "tail123");
  EXPECT_EQ(r->CurrentFileIndex(), 2);
}

TEST(ClusterStream, VoidStreamCountsOnly) {
  TFileCluster c;
  TFileClusterVoidStream s(c);
  const std::string data(100, 'x');
  EXPECT_EQ(s.Write(data.data(), 100), 100);
  EXPECT_EQ(s.GetSize(), 100);
  EXPECT_EQ(s.GetPosition(), 100);
  EXPECT_EQ(s.Seek(95, TSeekOrigin::soBeginning), 95);
  char buffer[10] = {};
  EXPECT_EQ(s.Read(buffer, 10), 5);
  EXPECT_EQ(buffer[0], 0);
  EXPECT_EQ(s.Seek(10, TSeekOrigin::soEnd), 100);
  s.SetSize(-1);
  EXPECT_EQ(s.GetSize(), 0);
}

}  // namespace
