#include <gtest/gtest.h>

#include <string>
#include <vector>

extern "C" {
#include <libavutil/timecode.h>
}

#include "media/pulldown/Pulldown.h"
#include "platform/base/QelError.h"

namespace {

using Bytes = std::vector<uint8_t>;

void Append(Bytes& to, std::initializer_list<uint8_t> bytes) { to.insert(to.end(), bytes); }

// A picture header with its temporal reference, then a picture coding extension whose
// flag bytes are given.
Bytes Picture(int temporal_reference, uint8_t flags_byte = 0x41, uint8_t next_byte = 0x00) {
  Bytes b;
  Append(b, {0, 0, 1, 0x00, static_cast<uint8_t>(temporal_reference >> 2),
             static_cast<uint8_t>((temporal_reference & 3) << 6 | 0x0F), 0xFF, 0xF8});
  Append(b, {0, 0, 1, 0xB5, 0x8F, 0xFF, 0xF3, flags_byte, next_byte});
  return b;
}

Bytes Gop() { return {0, 0, 1, 0xB8, 0x00, 0x08, 0x00, 0x40}; }

TEST(Pulldown, RatesAndTheirErrors) {
  struct Row {
    double target, source;
    int code, rounded;
    uint8_t drop;
    int64_t two_fields;
  };
  for (const Row& r : std::vector<Row>{{23.976, 23.976, 1, 24, 0, 3753},
                                       {24, 23.976, 2, 24, 0, 3750},
                                       {25, 24, 3, 25, 0, 3600},
                                       {29.97, 23.976, 4, 30, 0x80, 3003},
                                       {30, 25, 5, 30, 0, 3000},
                                       {50, 50, 6, 50, 0, 1800},
                                       {59.94, 47.952, 7, 60, 0x80, 1501},
                                       {60, 50, 8, 60, 0, 1500}}) {
    SCOPED_TRACE(r.target);
    const TPulldown p(r.target, r.source);
    EXPECT_EQ(p.rate(), r.code);
    EXPECT_EQ(p.rounded_rate(), r.rounded);
    EXPECT_EQ(p.drop_frame(), r.drop);
    EXPECT_EQ(p.two_fields_duration(), r.two_fields);
  }
  struct Bad {
    double target, source;
    const char* text;
  };
  for (const Bad& b : std::vector<Bad>{
           {50, 25, "Target/Source rate (50.000 / 25.000 ) must not be > 1.5."},
           {25, 30, "Target/Source rate (25.000 / 30.000 ) must not be < 1.0."},
           {27, 25, "Target rate (27.000 fps) is not a legal MPEG2 rate."},
           {23.9, 23.9, "Target rate (23.900 fps) is not a legal MPEG2 rate."},
           {29.97, 0, "Source rate (0.000 fps) is not usable."},
           {29.97, -24, "Source rate (-24.000 fps) is not usable."},
       }) {
    try {
      [[maybe_unused]] const TPulldown refused(b.target, b.source);
      ADD_FAILURE() << b.text;
    } catch (const EQelError& e) {
      EXPECT_EQ(std::string(e.what()), b.text);
    }
  }
}

TEST(Pulldown, FlagTable) {
  // 3:2: repeated, plain, repeated, plain; the field order turns after each repeat.
  TPulldown film(30000.0 / 1001, 24000.0 / 1001);
  ASSERT_TRUE(film.init(true));
  const uint8_t T = TPulldown::kTopFieldFirst, R = TPulldown::kRepeatFirstField;
  for (int i = 0; i < 4000; ++i) {
    const uint8_t expected[4] = {uint8_t(T | R), 0, R, T};
    ASSERT_EQ(film.flags(i), expected[i % 4]) << i;
  }
  EXPECT_EQ(film.flags(TPulldown::kTableSize), 0);
  film.init(false);
  EXPECT_EQ(film.flags(0), R);
  EXPECT_EQ(film.flags(3), 0);

  TPulldown same(25, 25);
  same.init(true);
  for (int i = 0; i < TPulldown::kTableSize; i += 997) ASSERT_EQ(same.flags(i), T) << i;

  // At 1.5 every picture is repeated.
  TPulldown most(30, 20);
  most.init(true);
  for (int i = 0; i < 100; ++i) ASSERT_TRUE(most.flags(i) & R) << i;
}

TEST(Pulldown, RewritesHandBuiltHeaders) {
  TPulldown p(29.97, 23.976);
  p.init(true);
  Bytes first;
  Append(first, {0, 0, 1, 0xB3, 0x02, 0xD0, 0x1E, 0x21, 0xFF, 0xFF, 0xE0, 0x18});  // 720x480, code 1
  Append(first, {0, 0, 1, 0xB5, 0x14, 0x8A, 0x00, 0x01, 0x00, 0x00});              // progressive_sequence 1
  const Bytes gop = Gop();
  first.insert(first.end(), gop.begin(), gop.end());
  const Bytes pic = Picture(0);
  first.insert(first.end(), pic.begin(), pic.end());
  const Bytes tail = {0, 0, 1, 0x01, 0x12, 0x34};  // a slice after the extension stays as it is
  first.insert(first.end(), tail.begin(), tail.end());

  Bytes expected = first;
  expected[7] = 0x24;                     // frame_rate_code 4
  expected[17] = 0x82;                    // progressive_sequence cleared
  expected[26] = 0x80;                    // drop-frame time code 00:00:00;00
  expected[first.size() - 6 - 2] = 0xC3;  // top_field_first, repeat_first_field
  expected[first.size() - 6 - 1] = 0x80;  // progressive_frame
  EXPECT_TRUE(p.ApplyPulldown(first));
  EXPECT_EQ(first, expected);

  Bytes second = Picture(1, 0xC3, 0x80);
  EXPECT_TRUE(p.ApplyPulldown(second));
  EXPECT_EQ(second[second.size() - 2], 0x41);  // bottom first, not repeated
  EXPECT_EQ(p.field_count(), 5);

  // The next group starts after two pictures of five fields: frame 2.
  Bytes next_gop = Gop();
  EXPECT_FALSE(p.ApplyPulldown(next_gop));
  EXPECT_EQ(next_gop, (Bytes{0, 0, 1, 0xB8, 0x80, 0x08, 0x01, 0x40}));
}

TEST(Pulldown, CutHeadersAndBadPicturesAreLeftAlone) {
  TPulldown p(29.97, 23.976);
  p.init(true);
  // Each packet ends inside a header; the vectors hold exactly their bytes, so a
  // read past the end is a sanitizer error.
  for (const Bytes& cut : std::vector<Bytes>{{0, 0, 1, 0xB5},
                                             {0, 0, 1, 0xB5, 0x8F, 0xFF, 0xF3, 0x41},
                                             {0, 0, 1, 0xB5, 0x14},
                                             {0, 0, 1, 0xB3, 0x02, 0xD0, 0x1E},
                                             {0, 0, 1, 0xB8, 0x00, 0x08, 0x00},
                                             {0, 0, 1, 0x00, 0x00},
                                             {0, 0, 1},
                                             {0, 0}}) {
    auto heap = std::make_unique<uint8_t[]>(cut.size());
    std::copy(cut.begin(), cut.end(), heap.get());
    EXPECT_FALSE(p.ApplyPulldown(std::span<uint8_t>(heap.get(), cut.size())));
    EXPECT_TRUE(std::equal(cut.begin(), cut.end(), heap.get()));
  }
  EXPECT_EQ(p.field_count(), 0);

  // An extension before any picture header belongs to no picture of the table.
  Bytes lone = {0, 0, 1, 0xB5, 0x8F, 0xFF, 0xF3, 0x43, 0x00};
  EXPECT_FALSE(p.ApplyPulldown(lone));
  EXPECT_EQ(lone[7], 0x43);
  EXPECT_EQ(p.field_count(), 3);

  // A group that starts past the table: its pictures keep their own flags.
  Bytes many;
  many.reserve(size_t{TPulldown::kTableSize} * 6);
  for (int i = 0; i < TPulldown::kTableSize; ++i) Append(many, {0, 0, 1, 0x00, 0x00, 0x0F});
  EXPECT_FALSE(p.ApplyPulldown(many));
  Bytes gop = Gop();
  p.ApplyPulldown(gop);
  Bytes past = Picture(5, 0x41, 0x00);
  EXPECT_FALSE(p.ApplyPulldown(past));
  EXPECT_EQ(past, Picture(5, 0x41, 0x00));
  EXPECT_EQ(p.field_count(), 5);

  TPulldown not_ready(29.97, 23.976);
  Bytes pic = Picture(0);
  EXPECT_FALSE(not_ready.ApplyPulldown(pic));
  EXPECT_EQ(pic, Picture(0));
}

// The group time codes against libavutil's SMPTE time codes, over more than ten
// minutes of target frames, with a group before every picture.
TEST(Pulldown, GroupTimeCodesAreSmpte) {
  struct Row {
    double target, source;
    AVRational rate;
    int flags;
    int64_t frames;
  };
  for (const Row& r : std::vector<Row>{{29.97, 23.976, {30000, 1001}, AV_TIMECODE_FLAG_DROPFRAME, 17982 * 2 + 40},
                                       {59.94, 47.952, {60000, 1001}, AV_TIMECODE_FLAG_DROPFRAME, 35964 + 40},
                                       {30, 24, {30, 1}, 0, 3700},
                                       {23.976, 23.976, {24000, 1001}, 0, 3700}}) {
    SCOPED_TRACE(r.target);
    AVTimecode reference{};
    ASSERT_EQ(av_timecode_init(&reference, r.rate, r.flags, 0, nullptr), 0);
    TPulldown p(r.target, r.source);
    p.init(true);
    int mismatches = 0;
    while (p.field_count() / 2 < r.frames && mismatches < 5) {
      const int64_t frames = p.field_count() / 2;
      Bytes gop = Gop();
      p.ApplyPulldown(gop);
      const uint32_t tc25 = uint32_t(gop[4]) << 17 | uint32_t(gop[5]) << 9 | uint32_t(gop[6]) << 1 | gop[7] >> 7;
      char ours[AV_TIMECODE_STR_SIZE], theirs[AV_TIMECODE_STR_SIZE];
      av_timecode_make_mpeg_tc_string(ours, tc25);
      av_timecode_make_string(&reference, theirs, static_cast<int>(frames));
      if (std::string(ours) != theirs) {
        ADD_FAILURE() << "frame " << frames << ": " << ours << " != " << theirs;
        ++mismatches;
      }
      EXPECT_EQ(gop[7] & 0x7F, 0x40);  // closed_gop and the rest kept
      Bytes pic = Picture(0);
      ASSERT_TRUE(p.ApplyPulldown(pic));
    }
  }
}

}  // namespace
