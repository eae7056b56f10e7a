// The muxer a file name asks for, and option lines applied to an FFmpeg object.
#include <gtest/gtest.h>

#include "mediaio/encode/AvOptionList.h"
#include "mediaio/encode/OutputFormatChoice.h"
#include "media/ff/AvLibraries.h"
#include "media/ff/AvOwners.h"

// Each row goes through two lookups: the file name gives a format name, and that name gives the
// muxer. The match is case-sensitive, so "a.MKV" misses the "matroska" row that "a.mkv" hits and
// lands on "VUV_Muxer", as do ".mpeg" and a name with no extension. FindAvOutputFormat must
// resolve that fallback name to the mp3 muxer.
TEST(OutputChoiceTest, TheExtensionPicksTheMuxerCaseSensitively) {
  ASSERT_TRUE(LoadAvLibraries(false));
  const struct {
    const char* file;
    const char* format;
    const char* muxer;
  } rows[] = {
      {"/t/a.mp3", "VUV_Muxer", "mp3"}, {"/t/a.MKV", "VUV_Muxer", "mp3"},  {"/t/a.mkv", "matroska", "matroska"},
      {"/t/a.mp4", "mp4", "mp4"},       {"/t/a.MP4", "VUV_Muxer", "mp3"},  {"/t/a.mov", "mp4", "mp4"},
      {"/t/a.avi", "avi", "avi"},       {"/t/a.mpeg", "VUV_Muxer", "mp3"}, {"/t/noext", "VUV_Muxer", "mp3"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.file);
    const QString name = OutputFormatNameForFile(QString::fromLatin1(r.file));
    EXPECT_EQ(name, QString::fromLatin1(r.format));
    const AVOutputFormat* f = FindAvOutputFormat(name);
    ASSERT_NE(f, nullptr);
    EXPECT_STREQ(f->name, r.muxer);
  }
  // An unknown name gives null rather than the mp3 fallback, so callers have to check the result.
  EXPECT_EQ(FindAvOutputFormat(QStringLiteral("no_such_muxer")), nullptr);
}

TEST(OutputChoiceTest, OnlyLinesNamingAnOptionOfTheObjectsClassAreApplied) {
  ASSERT_TRUE(LoadAvLibraries(false));
  TAvCodecContextPtr c(Avcodec().avcodec_alloc_context3(nullptr));
  // The three lines counted are ar, ab and flags2, whose effects are checked below. The rest are
  // skipped without stopping the lines after them: "garbage" has no value, and "fast" is a
  // constant of flags2, not an option.
  EXPECT_EQ(ApplyAvOptions(c.get(), {"ar=48000", "sample_fmt=s16", "codec=CODEC_ID_MP3", "ab=160000", "garbage",
                                     "fast=1", "flags2=+fast"}),
            3);
  EXPECT_EQ(c->sample_rate, 48000);
  EXPECT_EQ(c->bit_rate, 160000);
  EXPECT_TRUE(c->flags2 & AV_CODEC_FLAG2_FAST);

  const AVOption* table = c->av_class->option;
  EXPECT_EQ(FindAvOption(table, QStringLiteral("fast"), nullptr, 0, 0), nullptr) << "a named constant";
  ASSERT_NE(FindAvOption(table, QStringLiteral("flags2"), "flags2", 0, 0), nullptr);
  // The third argument narrows the search by unit: flags2 is found under its own unit and not
  // under "flags".
  EXPECT_EQ(FindAvOption(table, QStringLiteral("flags2"), "flags", 0, 0), nullptr);
  EXPECT_NE(FindAvOption(table, QStringLiteral("ab"), nullptr, AV_OPT_FLAG_AUDIO_PARAM, AV_OPT_FLAG_AUDIO_PARAM),
            nullptr);
  // The same name with the video flag finds nothing, because "ab" is marked as an audio parameter
  // only.
  EXPECT_EQ(FindAvOption(table, QStringLiteral("ab"), nullptr, AV_OPT_FLAG_VIDEO_PARAM, AV_OPT_FLAG_VIDEO_PARAM),
            nullptr);
}
