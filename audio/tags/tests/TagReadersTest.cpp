// The tag readers on tags built byte by byte: the cases a writer tool does not make,
// and broken tags, which must end quickly with a clear answer.
#include <gtest/gtest.h>

#include <chrono>

#include "audio/tags/AudioTagParser.h"
#include "audio/tags/tests/TagBuilders.h"
#include "foundation/streams/tests/MemoryStream.h"

using namespace tagtest;

namespace {

// The stream lives only inside the constructor, so the checks in the tests work on what the parser
// kept from ReadTags.
struct Parsed {
  TAudioTagParser parser;
  explicit Parsed(const QByteArray& bytes) {
    TTestMemoryStream s(std::string(bytes.constData(), static_cast<size_t>(bytes.size())));
    parser.ReadTags(s);
  }
};

// Filler in place of audio, with no tag signature in it.
const QByteArray kAudio(64, '\x55');

// The ID3v2 tag has only a title, so track and genre must come from the ID3v1 record, where genre
// byte 17 reads as "Rock". The ID3v1 tag is item 0 although it is not the best one, so position in
// the list does not decide which tag wins.
TEST(TagReaders, Id3V23WithV11PicksV2AndFallsBackForTrack) {
  // The length is given because the text starts with a zero byte, the encoding mark for Latin-1.
  // Without it the literal would end there.
  const QByteArray v2 = Id3Tag(3, Id3Frame(3, "TIT2", QByteArray("\0Song Two", 9)));
  Parsed p(v2 + kAudio + Id3V1("Song One", 7, 17));
  ASSERT_EQ(p.parser.Tags().Count(), 2);
  EXPECT_EQ(p.parser.BestTag()->TagFormat(), TAg_ID3_2_3);
  EXPECT_EQ(p.parser.PropAsString("title"), "Song Two");
  EXPECT_EQ(p.parser.PropAsString("track"), "7");
  EXPECT_EQ(p.parser.PropAsString("genre"), "Rock");
  EXPECT_EQ(p.parser.Tags().Items(0)->TagFormat(), TAG_ID3_1_1);
}

// Track 0 leaves the record at version 1.0 and the track empty. Genre 200 has no name, so the
// number itself is returned.
TEST(TagReaders, Id3V1GenreNumbersAndVersion10) {
  Parsed p(kAudio + Id3V1("Plain", 0, 200));
  ASSERT_NE(p.parser.BestTag(), nullptr);
  EXPECT_EQ(p.parser.BestTag()->TagFormat(), TAG_ID3_1_0);
  EXPECT_EQ(p.parser.PropAsString("genre"), "200");
  EXPECT_EQ(p.parser.PropAsString("year"), "2001");
  EXPECT_EQ(p.parser.PropAsString("track"), "");
}

TEST(TagReaders, Id3V2FrameKinds) {
  // With the encoding byte in front the frame body is 200 bytes, the first length range where the
  // size encodings differ: 00 00 01 48 read as plain big-endian would be 328.
  const QByteArray longText = QByteArray(199, 'x');
  struct Case {
    int version;
    QByteArray frame;
    const char* prop;
    QString expected;
  };
  // In the COMM case the language is put in brackets and the description "d" is joined to the text
  // "t". The TCON case shows that a bracketed genre number in ID3v2 is returned as written, unlike
  // the genre byte of ID3v1.
  const Case cases[] = {
      {3, Id3Frame(3, "COMM", QByteArray("\0engd\0t", 7)), "comments", "[eng]dt"},
      {3, Id3Frame(3, "TCON", QByteArray("\0(17)", 5)), "genre", "(17)"},
      // A syncsafe size of 200 (00 00 01 48) is read whole.
      {4, Id3Frame(4, "TIT2", '\0' + longText), "title", QString(longText)},
      // Encoding 2 of version 2.4: UTF-16 big-endian without a mark.
      {4, Id3Frame(4, "TPE1", QByteArray("\x02\x30\xB5\x00\x00", 5)), "artist", QString(QChar(0x30B5))},
      {4, Id3Frame(4, "TALB", QByteArray("\x01\xFF\xFE\xE9\x00", 5)), "album", QString(QChar(0xE9))},
      {4, Id3Frame(4, "TALB", "\x03" + QString::fromUtf8("日本").toUtf8()), "album", QString::fromUtf8("日本")},
      // The original album and the content group name the title only where the title
      // frame does not, before or after them; neither is ever the album.
      {4, Id3Frame(4, "TOAL", QByteArray("\0Orig", 5)) + Id3Frame(4, "TIT2", QByteArray("\0Real", 5)), "title", "Real"},
      {4, Id3Frame(4, "TIT2", QByteArray("\0Real", 5)) + Id3Frame(4, "TOAL", QByteArray("\0Orig", 5)), "title", "Real"},
      {3, Id3Frame(3, "TIT1", QByteArray("\0Group", 6)) + Id3Frame(3, "TIT2", QByteArray("\0Real", 5)), "title",
       "Real"},
      {4, Id3Frame(4, "TOAL", QByteArray("\0Orig", 5)) + Id3Frame(4, "TALB", QByteArray("\0Album", 6)), "album",
       "Album"},
      {4, Id3Frame(4, "TOAL", QByteArray("\0Orig", 5)), "title", "Orig"},
      {3, Id3Frame(3, "TIT1", QByteArray("\0Group", 6)), "title", "Group"},
  };
  // The frame is printed as hex on failure because several cases share a property and the frames
  // hold unprintable bytes.
  for (const Case& c : cases) {
    Parsed p(Id3Tag(c.version, c.frame) + kAudio);
    EXPECT_EQ(p.parser.PropAsString(c.prop), c.expected) << c.frame.toHex().toStdString();
  }
}

// There is no artist descriptor besides "Author", so that one has to supply the artist.
TEST(TagReaders, AsfArtistFallsBackToAuthor) {
  Parsed p(AsfFile({{"Author", "Someone"}, {"WM/AlbumTitle", "Record"}}) + kAudio);
  ASSERT_NE(p.parser.BestTag(), nullptr);
  EXPECT_EQ(p.parser.BestTag()->TagFormat(), TAG_ASF);
  EXPECT_EQ(p.parser.PropAsString("artist"), "Someone");
  EXPECT_EQ(p.parser.PropAsString("album"), "Record");
}

// A valid FLAC file whose only block has the length 0x22, or 34, and carries no comments must not
// count as tagged.
TEST(TagReaders, FlacWithoutVorbisCommentHasNoTag) {
  // One STREAMINFO block, flagged last.
  Parsed p(QByteArray("fLaC") + QByteArray("\x80\x00\x00\x22", 4) + QByteArray(34, '\0') + kAudio);
  EXPECT_FALSE(p.parser.HasTag());
}

TEST(TagReaders, ApeBehindOggAtEqualPriorityLeavesOggBest) {
  // A minimal Ogg Vorbis start: identification and comment packets on one page.
  const QByteArray ident = QByteArray("\x01vorbis") + QByteArray(23, '\0');
  // Vendor length 1 and "v", then a count of 1, then length 9 for "TITLE=Ogg", and the closing
  // framing byte.
  const QByteArray comment = QByteArray("\x03vorbis") + Le(1, 4) + "v" + Le(1, 4) + Le(9, 4) + "TITLE=Ogg" + "\x01";
  // 4 + 1 + 1 + 20 bytes reach offset 26, where the segment count 2 is added. The serial number
  // stays 0.
  QByteArray page = QByteArray("OggS", 4) + QByteArray(1, '\0') + QByteArray(1, '\x02') + QByteArray(20, '\0');
  page += static_cast<char>(2);
  page += static_cast<char>(ident.size());
  page += static_cast<char>(comment.size());
  page += ident + comment;
  // An APE item is value length, flags, the key with its NUL, then the value without one.
  const QByteArray item = Le(3, 4) + Le(0, 4) + "Title" + QByteArray(1, '\0') + "Ape";
  // The footer is 32 bytes long, and its size field counts the items plus the footer itself.
  const QByteArray footer =
      "APETAGEX" + Le(2000, 4) + Le(32 + item.size(), 4) + Le(1, 4) + Le(0, 4) + QByteArray(8, '\0');
  Parsed p(page + kAudio + item + footer);
  ASSERT_EQ(p.parser.Tags().Count(), 2);
  EXPECT_EQ(p.parser.BestTag()->TagFormat(), TAG_OGGVORBIS);
  EXPECT_EQ(p.parser.PropAsString("title"), "Ogg");
  EXPECT_EQ(p.parser.Tags().Items(1)->GetPropAsString("TITLE"), "Ape");
}

TEST(TagReaders, BrokenTagsEndQuicklyWithoutATag) {
  QByteArray zeroChild = AsfFile({{"Author", "x"}});
  // Keeps the 30-byte file header, which still announces one object, and puts an object of size 0
  // behind it. A walk that advances by that size would never move on.
  zeroChild = zeroChild.left(30) + QByteArray::fromHex("00112233445566778899AABBCCDDEEFF") + Le(0, 8) + kAudio;
  // The item claims 4294967295 value bytes but holds one, which catches a length that turns
  // negative or wraps when added to a position.
  const QByteArray apeHuge = Le(0xFFFFFFFFu, 4) + Le(0, 4) + "Key" + QByteArray(1, '\0') + "v";
  const QByteArray apeFooter =
      "APETAGEX" + Le(2000, 4) + Le(32 + apeHuge.size(), 4) + Le(1, 4) + Le(0, 4) + QByteArray(8, '\0');
  const QByteArray apeTooLarge =
      "APETAGEX" + Le(2000, 4) + Le(0x7FFFFFFF, 4) + Le(1, 4) + Le(0x80000000u, 4) + QByteArray(8, '\0');
  struct Case {
    const char* name;
    QByteArray bytes;
    bool tagExpected;  // the tag is found but yields no lines
  };
  // A bad outer header gives no tag, while a good header with bad content gives a tag without
  // lines. The cut Ogg page announces one segment of 255 bytes and ends there, so its body comes
  // back short and decoding fails.
  const Case cases[] = {
      {"ten bytes", QByteArray("ID3\x03\0\0\0\0\0", 10), true},
      {"truncated ID3v2", Id3Tag(3, Id3Frame(3, "TIT2", QByteArray("\0Song", 5))).left(20), true},
      {"frame past the end", Id3Tag(3, QByteArray("TIT2") + Be(0x7FFFFFF0, 4) + QByteArray(2, '\0') + "abc"), true},
      {"bad syncsafe header", QByteArray("ID3\x04\0\0\x80\x80\x80\x80", 10) + kAudio, false},
      {"bad syncsafe frame", Id3Tag(4, QByteArray("TIT2\x80\0\0\x05\0\0\0Song", 15)), true},
      {"zero-size ASF child", zeroChild, false},
      {"APE value length 0xFFFFFFFF", kAudio + apeHuge + apeFooter, true},
      {"APE size past the start", kAudio + apeTooLarge, false},
      {"FLAC block past the end", QByteArray("fLaC\x04\xFF\xFF\xFF", 8) + Le(0xFFFFFFFF, 4), true},
      {"Ogg page cut short", QByteArray("OggS\0\x02", 6) + QByteArray(20, '\0') + "\x01\xFF", false},
      {"empty", QByteArray(), false},
  };
  for (const Case& c : cases) {
    const auto start = std::chrono::steady_clock::now();
    Parsed p(c.bytes);
    // The limit of two seconds is there to expose loops and huge reads, not to measure speed.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << c.name;
    EXPECT_EQ(p.parser.HasTag(), c.tagExpected) << c.name;
    EXPECT_TRUE(p.parser.PropAsString("title").isEmpty()) << c.name;
  }
}

// A file that cannot be opened must look the same to the caller as one without tags.
TEST(TagReaders, MissingFileGivesNoTags) {
  TAudioTagParser parser;
  parser.SetFilename("/nonexistent/file.mp3");
  EXPECT_FALSE(parser.HasTag());
  EXPECT_EQ(parser.PropAsString("title"), "");
}

}  // namespace
