/*
 * Sets options from text on real codec contexts and reads the fields back with FFmpeg's own
 * getter, then checks the look-up of named constants and of metadata. Both tests load the
 * libraries first, because the helpers depend on them.
 */
#include <gtest/gtest.h>

#include "media/ff/AvLibraries.h"
#include "media/ff/AvOptions.h"

namespace {

// Options of a real 5.1 codec context, read back through FFmpeg itself.
TEST(AvOptions, TextsSetTheFieldsOfACodecContext) {
  ASSERT_TRUE(LoadAvLibraries(false)) << AvLoadError().toStdString();
  // start is the field's value before the call. In the rows that fail, expected equals start,
  // which shows that a refused text leaves the field alone. A leading sign works on the current
  // value: 128000 with "+32k" gives 160000, and flags 1 with "+qscale-1" keeps only the qscale
  // bit.
  const struct {
    const char* option;
    int64_t start;
    const char* text;
    bool result;
    int64_t expected;
  } rows[] = {
      {"b", 0, "160000", true, 160000},
      {"b", 0, "160k", true, 160000},
      {"b", 128000, "+32k", true, 160000},
      {"b", 128000, "-8k", true, 120000},
      {"b", 0, "2*3", true, 6},
      {"b", 0, "1+2", true, 3},
      {"b", 0, "10;20", true, 10},
      {"b", 0, "5 7", true, 7},
      {"b", 0, "\"4\"\"\"", false, 0},  // one quote inside: not a number
      {"b", 0, "  \"2k\"  ", true, 2000},
      {"b", 77, "foo", false, 77},
      {"b", 77, "", false, 77},
      {"b", 77, "default", true, 200000},
      {"flags", 3, "-1", true, 2},
      {"flags", 0, "all", true, -1},
      {"flags", 5, "none", true, 0},
      {"flags", 0, "global_header", true, AV_CODEC_FLAG_GLOBAL_HEADER},
      {"flags", 1, "+qscale-1", true, AV_CODEC_FLAG_QSCALE},
      {"threads", 1, "max(2,4)", true, 4},
      {"threads", 1, "max(2, 4)", false, 1},  // a blank ends the token
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << row.option << " '" << row.text << "'");
    // A fresh context for each row, so that no row sees a value set by an earlier one.
    AVCodecContext* ctx = avcodec_alloc_context3(nullptr);
    ASSERT_GE(av_opt_set_int(ctx, row.option, row.start, 0), 0);
    const AVOption* o = av_opt_find(ctx, row.option, nullptr, 0, 0);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(SetAvOptionFromText(o, ctx, QString::fromUtf8(row.text)), row.result);
    int64_t now = 0;
    ASSERT_GE(av_opt_get_int(ctx, row.option, 0, &now), 0);
    // Flags are compared as 32 bits, so that "all" equals -1 whether the getter widened the field
    // with or without its sign.
    if (std::string(row.option) == "flags")
      EXPECT_EQ(static_cast<int>(now), static_cast<int>(row.expected));
    else
      EXPECT_EQ(now, row.expected);
    avcodec_free_context(&ctx);
  }
}

TEST(AvOptions, ConstantsAndMetadata) {
  ASSERT_TRUE(LoadAvLibraries(false));
  AVCodecContext* ctx = avcodec_alloc_context3(nullptr);
  // A constant is found only under its unit, here "flags", and in its exact case; the two look-ups
  // further down miss one or the other.
  const AVOption* c = FindAvNamedConstant(ctx, QStringLiteral("global_header"), "flags");
  ASSERT_NE(c, nullptr);
  EXPECT_FALSE(SetAvOptionFromText(c, ctx, QStringLiteral("1")));  // a constant is not settable
  EXPECT_EQ(FindAvNamedConstant(ctx, QStringLiteral("global_header"), nullptr), nullptr);
  EXPECT_EQ(FindAvNamedConstant(ctx, QStringLiteral("Global_Header"), "flags"), nullptr);
  avcodec_free_context(&ctx);

  AVDictionary* d = nullptr;
  av_dict_set(&d, "Title", "Süß", 0);
  av_dict_set(&d, "artist-sort", "x", 0);
  EXPECT_EQ(GetAvMetadataValue(d, QStringLiteral("title")), QStringLiteral("Süß"));
  // Keys match in any case by default; AV_DICT_MATCH_CASE makes "title" miss "Title", so the
  // passed default comes back.
  EXPECT_EQ(GetAvMetadataValue(d, QStringLiteral("title"), QStringLiteral("-"), AV_DICT_MATCH_CASE),
            QStringLiteral("-"));
  // With AV_DICT_IGNORE_SUFFIX the key needs only to begin with the text, so "artist" finds
  // "artist-sort".
  EXPECT_EQ(GetAvMetadataValue(d, QStringLiteral("artist"), QString(), AV_DICT_IGNORE_SUFFIX), QStringLiteral("x"));
  // Without a dictionary the result is empty, even though a default is passed.
  EXPECT_EQ(GetAvMetadataValue(nullptr, QStringLiteral("title"), QStringLiteral("-")), QString());
  av_dict_free(&d);
}

}  // namespace
