// The writers and the remover: records written here read back with ffprobe and
// id3v2, and stripping leaves exactly the audio bytes.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "audio/tags/AudioTagParser.h"
#include "audio/tags/Id3V1Tag.h"
#include "audio/tags/Id3V2Tag.h"
#include "audio/tags/tests/TagBuilders.h"
#include "foundation/streams/QelFileStream.h"
#include "tests/support/RunTool.h"

namespace {

using fenwix::test::RunTool;
using namespace tagtest;

// Switches off the ID3v2 tag and the Xing information frame, so the file holds just encoded audio
// to compare with byte by byte. EXPECT is used because ASSERT needs a function that returns void.
QByteArray Mp3Audio(const QTemporaryDir& dir) {
  const QString path = dir.filePath("raw.mp3");
  EXPECT_EQ(RunTool("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "sine=duration=0.2", "-c:a", "libmp3lame",
                               "-id3v2_version", "0", "-write_xing", "0", path}).code, 0);
  QFile f(path);
  EXPECT_TRUE(f.open(QIODevice::ReadOnly));
  return f.readAll();
}

// Replaces the whole file. The data is on disk on return, as QFile closes in its destructor. A
// failed ASSERT leaves only this helper, and the calling test goes on.
void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

TEST(TagWriters, Id3V1AndV23ReadBackWithOutsideTools) {
  QTemporaryDir dir;
  const QByteArray audio = Mp3Audio(dir);
  const QString path = dir.filePath("tagged.mp3");
  WriteFile(path, audio);
  {
    // The inner block ends the life of the stream before the file is opened again for reading
    // below.
    auto file = TQelFileStream::Create_to_write(path);
    TId3V1Tag v1(nullptr);
    // The genre is given in lower case and stored as a number, which the id3v2 listing shows as
    // "Rock (17)".
    v1.SetProps({"TITLE=Short Title", "ARTIST=Band", "TRACK=9", "GENRE=rock", "YEAR=1987"});
    ASSERT_TRUE(v1.Encode(*file));
  }
  QByteArray withV2;
  {
    // EncodeToStream writes at the stream's position and makes no room in front of existing data,
    // so the tag goes to a file of its own and is joined to the audio afterwards.
    TId3V2Tag v2(nullptr);
    v2.SetProps({QString::fromUtf8("TITLE=Ода к радости"), "ARTIST=Chor", "COMMENTS=fine"});
    auto out = TQelFileStream::Create_to_write(dir.filePath("v2.bin"));
    ASSERT_TRUE(v2.EncodeToStream(*out));
  }
  QFile v2file(dir.filePath("v2.bin"));
  ASSERT_TRUE(v2file.open(QIODevice::ReadOnly));
  QFile tagged(path);
  ASSERT_TRUE(tagged.open(QIODevice::ReadOnly));
  // Both files are read in full while the argument is built, before WriteFile opens and truncates
  // the same path. Writing first would lose the audio and the ID3v1 record.
  WriteFile(path, v2file.readAll() + tagged.readAll());

  const auto probe = RunTool({"ffprobe", "-v", "error", "-show_entries", "format_tags=title,artist", "-of",
                              "default=nw=1", path.toStdString()});
  EXPECT_NE(probe.out.find("TAG:title=Ода к радости"), std::string::npos) << probe.out;
  EXPECT_NE(probe.out.find("TAG:artist=Chor"), std::string::npos) << probe.out;
  const auto listing = RunTool({"id3v2", "-l", path.toStdString()});
  EXPECT_NE(listing.out.find("Short Title"), std::string::npos) << listing.out;
  EXPECT_NE(listing.out.find("Rock (17)"), std::string::npos) << listing.out;
  EXPECT_NE(listing.out.find("Track: 9"), std::string::npos) << listing.out;

  TAudioTagParser p;
  p.SetFilename(path);
  ASSERT_EQ(p.Tags().Count(), 2);
  EXPECT_EQ(p.PropAsString("title"), QString::fromUtf8("Ода к радости"));
  // Language, description and text come back as one string: "[eng]", "Comments" and "fine".
  EXPECT_EQ(p.PropAsString("comments"), "[eng]Commentsfine");
  // The ID3v2 tag was given no track, so the 9 comes from the ID3v1 record.
  EXPECT_EQ(p.PropAsString("track"), "9");
}

TEST(TagWriters, RemoveAttributesLeavesTheAudioBytes) {
  QTemporaryDir dir;
  const QByteArray audio = Mp3Audio(dir);
  const QByteArray item = Le(3, 4) + Le(0, 4) + "Title" + QByteArray(1, '\0') + "Ape";
  const QByteArray ape =
      item + "APETAGEX" + Le(2000, 4) + Le(32 + item.size(), 4) + Le(1, 4) + Le(0, 4) + QByteArray(8, '\0');
  const QByteArray v2 = Id3Tag(3, Id3Frame(3, "TIT2", QByteArray("\0Two", 4)));
  const QString path = dir.filePath("all.mp3");
  // One tag in front and two behind the audio, with ID3v1 last, where its fixed 128 bytes are
  // looked for. Track 2 makes it version 1.1, which the mask below has to name.
  WriteFile(path, v2 + audio + ape + Id3V1("One", 2, 3));
  TAudioTagParser p;
  p.SetFilename(path);
  ASSERT_EQ(p.Tags().Count(), 3);
  EXPECT_TRUE(p.RemoveAttributes(TagBit(TAG_ID3_1_1) | TagBit(TAg_ID3_2_3) | TagBit(TAG_APE_2)));
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // Compares every byte, so a cut that is one byte too long or too short at either end fails.
  EXPECT_EQ(f.readAll(), audio);
  // Setting the name again reads the changed file afresh.
  p.SetFilename(path);
  EXPECT_FALSE(p.HasTag());
  // With no tag left, both calls report false even though the mask asks for many formats.
  EXPECT_FALSE(p.RemoveAttributes(0xFFFF));
  EXPECT_FALSE(p.ApplyAttributes(0xFFFF));
}

}  // namespace
