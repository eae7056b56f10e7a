#include <gtest/gtest.h>

#include <filesystem>
#include <numeric>

#include "foundation/streams/SpannedFileStream.h"
#include "tests/support/QtPath.h"
#include "tests/support/TestEnvironment.h"

namespace {

namespace fs = std::filesystem;
using fenwix::test::MakeTempDir;
using fenwix::test::ReadFile;
using fenwix::test::WriteFile;

// Bytes 0, 1, 2, ... (mod 251) from offset on: every position has its own value.
std::string Bytes(size_t count, size_t offset = 0) {
  std::string out(count, '\0');
  for (size_t i = 0; i < count; ++i) out[i] = static_cast<char>((offset + i) % 251);
  return out;
}

// A base Fenwix_a.cache and its volumes of the given sizes, the bytes numbered across them.
QString MakeSpanned(const fs::path& dir, std::initializer_list<size_t> sizes) {
  size_t offset = 0;
  int index = 0;
  QString base = Q(dir / "Fenwix_a.cache");
  for (const size_t size : sizes) {
    WriteFile(TSpannedFileStream::VolumeName(base, index++).toStdString(), Bytes(size, offset));
    offset += size;
  }
  return base;
}

TEST(SpannedFileStream, VolumeNamesReplaceTheExtensionsLastTwoCharacters) {
  const struct {
    const char* base;
    int index;
    const char* want;
  } cases[] = {
      {"/t/Fenwix_1.cache", 0, "/t/Fenwix_1.cache"},
      {"/t/Fenwix_1.cache", 1, "/t/Fenwix_1.cac00"},
      {"/t/Fenwix_1.cache", 12, "/t/Fenwix_1.cac11"},
      {"/t/a.b/name", 1, "/t/a.b/name00"},
      {"/t/x.c", 1, "/t/x00"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TSpannedFileStream::VolumeName(QString::fromLatin1(c.base), c.index), QString::fromLatin1(c.want))
        << c.base << " " << c.index;
  }
}

TEST(SpannedFileStream, ReadsAndSeeksAcrossABaseAndThreeVolumes) {
  const fs::path dir = MakeTempDir("span");
  const QString base = MakeSpanned(dir, {100, 100, 100, 40});
  TSpannedFileStream stream(base, fmOpenRead, 0);
  EXPECT_EQ(stream.FileCount(), 4);
  EXPECT_EQ(stream.VolumeSize(), 100);
  EXPECT_EQ(stream.GetSize(), 340);

  std::string buffer(340, '\0');
  EXPECT_EQ(stream.Read(buffer.data(), 340), 340);
  EXPECT_EQ(buffer, Bytes(340));

  EXPECT_EQ(stream.Seek(150, TSeekOrigin::soBeginning), 150);
  EXPECT_EQ(stream.CurrentFileIndex(), 1);
  EXPECT_EQ(stream.ToMaxFileEnd(), 50);
  // Back over a volume border, then forward from the current position.
  EXPECT_EQ(stream.Read(buffer.data(), 120), 120);
  EXPECT_EQ(buffer.substr(0, 120), Bytes(120, 150));
  EXPECT_EQ(stream.Seek(-200, TSeekOrigin::soCurrent), 70);
  EXPECT_EQ(stream.Read(buffer.data(), 40), 40);
  EXPECT_EQ(buffer.substr(0, 40), Bytes(40, 70));
  EXPECT_EQ(stream.Seek(0, TSeekOrigin::soEnd), 340);
  EXPECT_EQ(stream.CurrentFileIndex(), 3);
  EXPECT_THROW(stream.Seek(10, TSeekOrigin::soEnd), EStreamError);
  EXPECT_THROW(stream.Seek(-1, TSeekOrigin::soBeginning), EStreamError);
  EXPECT_THROW(stream.SetSize(10), EStreamError);
}

TEST(SpannedFileStream, AReadPastTheLastVolumeNamesWhereItFell) {
  const fs::path dir = MakeTempDir("span");
  TSpannedFileStream stream(MakeSpanned(dir, {100, 100, 40}), fmOpenRead, 0);
  std::string buffer(250, '\0');
  try {
    stream.Read(buffer.data(), 250);
    FAIL() << "no error";
  } catch (const EReadError& e) {
    EXPECT_STREQ(e.what(), "Read error at position 200 - Expect 50 bytes, read 40 bytes");
  }
}

TEST(SpannedFileStream, VolumesOfTheWrongSizeOrAnEmptyBaseAreRefused) {
  const struct {
    std::initializer_list<size_t> sizes;
    const char* message;  // empty: opens
  } cases[] = {
      {{100, 90, 40}, "Fenwix_a.cac00\" has a wrong size (90 instead of 100)"},
      {{100, 100, 140}, "Fenwix_a.cac01\" has a wrong size (140 instead of 100 max.)"},
      {{0}, "Fenwix_a.cache\" is empty"},
      {{0, 10}, "Fenwix_a.cache\" is empty"},
      {{100, 100}, ""},
      {{30}, ""},
  };
  for (const auto& c : cases) {
    const fs::path dir = MakeTempDir("span");
    const QString base = MakeSpanned(dir, c.sizes);
    try {
      TSpannedFileStream stream(base, fmOpenRead, 0);
      EXPECT_STREQ(c.message, "");
    } catch (const EStreamError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
      EXPECT_NE(std::string(c.message), "");
      EXPECT_EQ(std::string(e.what()).rfind("Inconsistent spanned stream : File \"", 0), 0u) << e.what();
    }
  }
  EXPECT_THROW(TSpannedFileStream(Q(MakeTempDir("span") / "missing.cache"), fmOpenRead, 0), EFOpenError);
}

TEST(SpannedFileStream, WritingFillsVolumesThatReadBackAsOneFile) {
  const fs::path dir = MakeTempDir("span");
  const QString base = Q(dir / "Fenwix_w.cache");
  {
    TSpannedFileStream stream(base, fmCreate, 100);
    const std::string data = Bytes(250);
    EXPECT_EQ(stream.Write(data.data(), 120), 120);
    EXPECT_EQ(stream.Write(data.data() + 120, 130), 130);
    EXPECT_EQ(stream.FileCount(), 3);
  }
  EXPECT_EQ(fs::file_size(dir / "Fenwix_w.cache"), 100u);
  EXPECT_EQ(fs::file_size(dir / "Fenwix_w.cac00"), 100u);
  EXPECT_EQ(ReadFile(dir / "Fenwix_w.cac01"), Bytes(50, 200));

  TSpannedFileStream again(base, fmOpenReadWrite, 0);
  std::string buffer(250, '\0');
  EXPECT_EQ(again.Read(buffer.data(), 250), 250);
  EXPECT_EQ(buffer, Bytes(250));
  // A stream opened without the create mode adds no volume.
  EXPECT_EQ(again.Seek(0, TSeekOrigin::soEnd), 250);
  EXPECT_EQ(again.Write("x", 1), 1);
  EXPECT_EQ(again.FileCount(), 3);

  again.SetDeleteOnDestroy(true);
}

TEST(SpannedFileStream, DeleteOnDestroyRemovesEveryVolume) {
  const fs::path dir = MakeTempDir("span");
  const QString base = MakeSpanned(dir, {100, 100, 40});
  {
    TSpannedFileStream stream(base, fmOpenRead, 0);
    stream.SetDeleteOnDestroy(true);
  }
  EXPECT_TRUE(fs::is_empty(dir));
}

TEST(SpannedFileStream, DeleteSpannedFileStopsAtTheFirstMissingVolume) {
  const fs::path dir = MakeTempDir("span");
  const QString base = MakeSpanned(dir, {100, 100, 40});
  WriteFile(dir / "Fenwix_a.cac03", "stray");
  WriteFile(dir / "Fenwix_b.cac00", "other cache");
  EXPECT_TRUE(TSpannedFileStream::DeleteSpannedFile(base));
  EXPECT_FALSE(fs::exists(dir / "Fenwix_a.cache"));
  EXPECT_FALSE(fs::exists(dir / "Fenwix_a.cac00"));
  EXPECT_FALSE(fs::exists(dir / "Fenwix_a.cac01"));
  EXPECT_TRUE(fs::exists(dir / "Fenwix_a.cac03"));
  EXPECT_TRUE(fs::exists(dir / "Fenwix_b.cac00"));

  // No base: nothing is touched, not even the volumes.
  EXPECT_FALSE(TSpannedFileStream::DeleteSpannedFile(Q(dir / "Fenwix_b.cache")));
  EXPECT_TRUE(fs::exists(dir / "Fenwix_b.cac00"));
}

}  // namespace
