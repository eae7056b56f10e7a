// Tags written by outside tools (ffmpeg, id3v2, metaflac, vorbiscomment) read back
// with the values they were given, non-Latin titles included.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <memory>

#include "audio/tags/AudioTagParser.h"
#include "tests/support/RunTool.h"

namespace {

using fenwix::test::RunTool;

// Title and album hold characters outside Latin-1, so they survive only if the reader honours the
// text encoding of each format.
const QString kTitle = QString::fromUtf8("Grüße — 日本の歌 ☃");
const QString kArtist = QString::fromUtf8("Ørsted Ensemble");
const QString kAlbum = QString::fromUtf8("Полное собрание");

// The files are made once for the whole suite and shared, so tests here must only read them.
class TagTools : public testing::Test {
 protected:
  // Encodes one short tone into each format. The "ff" files get their tags from ffmpeg, while the
  // "plain" ones start without the metadata and are tagged by the other tools at the end.
  static void SetUpTestSuite() {
    dir = std::make_unique<QTemporaryDir>();
    ASSERT_TRUE(dir->isValid());
    const QString wav = Path("tone.wav");
    ASSERT_EQ(RunTool("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "sine=frequency=440:duration=0.5", "-ac",
                                 "2", wav}).code, 0);
    const QStringList meta{"-metadata", "title=" + kTitle, "-metadata", "artist=" + kArtist,
                           "-metadata", "album=" + kAlbum, "-metadata", "date=1999"};
    struct Out {
      const char* name;
      QStringList codec;
    };
    // "-id3v2_version 0" keeps ffmpeg from writing an ID3v2 tag, so the one later found in
    // plain.mp3 comes from the id3v2 tool.
    const Out outs[] = {
        {"ff.mp3", {"-c:a", "libmp3lame"}},
        {"ff23.mp3", {"-c:a", "libmp3lame", "-id3v2_version", "3"}},
        {"ff.flac", {"-c:a", "flac"}},
        {"ff.ogg", {"-c:a", "libvorbis"}},
        {"ff.wma", {"-c:a", "wmav2"}},
        {"ff.wv", {"-c:a", "wavpack"}},
        {"plain.flac", {"-c:a", "flac"}},
        {"plain.ogg", {"-c:a", "libvorbis"}},
        {"plain.mp3", {"-c:a", "libmp3lame", "-id3v2_version", "0"}},
    };
    for (const Out& o : outs) {
      QStringList args{"-v", "error", "-i", wav};
      args << o.codec;
      // The name prefix decides: plain files get "-map_metadata -1", which drops metadata instead
      // of adding it.
      if (!QString(o.name).startsWith("plain")) args << meta;
      else args << "-map_metadata" << "-1";
      args << Path(o.name);
      const auto r = RunTool("ffmpeg", args);
      ASSERT_EQ(r.code, 0) << o.name << r.err;
    }
    // Must run after the encoding loop, since these three tools edit existing files in place.
    ASSERT_EQ(RunTool("id3v2", {"-t", "Tool Title", "-a", "Tool Artist", "-A", "Tool Album", "-y", "2004", "-T",
                                "5", "-g", "17", Path("plain.mp3")}).code, 0);
    ASSERT_EQ(RunTool("metaflac", {"--set-tag=TITLE=" + kTitle, "--set-tag=ARTIST=" + kArtist,
                                   "--set-tag=ALBUM=" + kAlbum, Path("plain.flac")}).code, 0);
    ASSERT_EQ(RunTool("vorbiscomment", {"-w", "-t", "TITLE=" + kTitle, "-t", "ARTIST=" + kArtist, "-t",
                                        "ALBUM=" + kAlbum, Path("plain.ogg")}).code, 0);
  }
  // Destroying the QTemporaryDir deletes the directory with all encoded files.
  static void TearDownTestSuite() { dir.reset(); }
  // Usable only between SetUpTestSuite and TearDownTestSuite, while dir is set.
  static QString Path(const QString& name) { return dir->filePath(name); }
  static std::unique_ptr<QTemporaryDir> dir;
};
std::unique_ptr<QTemporaryDir> TagTools::dir;

// Checks the chosen format as well as the values, so a file read through the wrong kind of tag
// fails even if its text is right. The two MP3 files differ only in the ID3v2 version: ffmpeg
// writes 2.4 unless told 3.
TEST_F(TagTools, FfmpegMetadataReadsBack) {
  struct Case {
    const char* file;
    TAudioTagType best;
  };
  const Case cases[] = {
      {"ff.mp3", TAG_ID3_2_4}, {"ff23.mp3", TAg_ID3_2_3}, {"ff.flac", TAG_FLAC},
      {"ff.ogg", TAG_OGGVORBIS}, {"ff.wma", TAG_ASF},     {"ff.wv", TAG_APE_2},
  };
  for (const Case& c : cases) {
    TAudioTagParser p;
    p.SetFilename(Path(c.file));
    ASSERT_NE(p.BestTag(), nullptr) << c.file;
    EXPECT_EQ(p.BestTag()->TagFormat(), c.best) << c.file;
    EXPECT_EQ(p.PropAsString("title"), kTitle) << c.file;
    EXPECT_EQ(p.PropAsString("artist"), kArtist) << c.file;
    EXPECT_EQ(p.PropAsString("album"), kAlbum) << c.file;
  }
}

// The id3v2 tool writes both an ID3v2.3 tag and an ID3v1.1 record in one call. The values are
// plain ASCII because ID3v1 has no field for a text encoding.
TEST_F(TagTools, Id3v2ToolWritesV23AndV11) {
  TAudioTagParser p;
  p.SetFilename(Path("plain.mp3"));
  ASSERT_NE(p.BestTag(), nullptr);
  EXPECT_EQ(p.BestTag()->TagFormat(), TAg_ID3_2_3);
  EXPECT_EQ(p.PropAsString("title"), "Tool Title");
  EXPECT_EQ(p.PropAsString("artist"), "Tool Artist");
  EXPECT_EQ(p.PropAsString("album"), "Tool Album");
  EXPECT_EQ(p.PropAsString("year"), "2004");
  EXPECT_EQ(p.PropAsInt("track"), 5);
  // The best tag is the ID3v2 one, so the whole list is searched for the ID3v1.1 record, without
  // relying on its position.
  bool haveV1 = false;
  for (int i = 0; i < p.Tags().Count(); ++i) haveV1 |= p.Tags().Items(i)->TagFormat() == TAG_ID3_1_1;
  EXPECT_TRUE(haveV1);
}

// Both tools store Vorbis comments, one in FLAC and one in Ogg, so the same strings are expected
// from either container.
TEST_F(TagTools, MetaflacAndVorbiscommentReadBack) {
  for (const char* file : {"plain.flac", "plain.ogg"}) {
    TAudioTagParser p;
    p.SetFilename(Path(file));
    ASSERT_TRUE(p.HasTag()) << file;
    EXPECT_EQ(p.PropAsString("title"), kTitle) << file;
    EXPECT_EQ(p.PropAsString("artist"), kArtist) << file;
    EXPECT_EQ(p.PropAsString("album"), kAlbum) << file;
  }
}

}  // namespace
