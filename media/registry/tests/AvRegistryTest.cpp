/*
 * Checks the order in which the registry lists media components: own records registered as first,
 * then FFmpeg's, then the other own records. One test fills the registry, applies it and looks at
 * whole lists and at lookups by codec; the other applies it while a fake loader makes loading
 * fail, then again with the fake removed. Registrations and the loader outlive a test, so both
 * tests hold a Fresh that resets them. Entries point back at the registered records, which is why
 * own entries are recognised by address.
 */
#include <gtest/gtest.h>

#include "media/ff/AvLibraries.h"
#include "media/ff/tests/FakeAvLoader.h"
#include "media/registry/AvRegistry.h"

namespace {

const TAvComponent kOwnCook{EFFMPEG_REGISTER_TYPE::FFRT_CODEC, "real_audio", {AV_CODEC_ID_COOK}};
const TAvComponent kOwnWma1{EFFMPEG_REGISTER_TYPE::FFRT_CODEC, "WMA1 DMO", {AV_CODEC_ID_WMAV1}};
const TAvComponent kOwnAvi{EFFMPEG_REGISTER_TYPE::FFRT_INPUT_FORMAT, "AVI", {}};
const TAvComponent kOwnLast{EFFMPEG_REGISTER_TYPE::FFRT_INPUT_FORMAT, "Late", {}};
const TAvComponent kOwnMpa{
    EFFMPEG_REGISTER_TYPE::FFRT_PARSER, "mpegaudio", {AV_CODEC_ID_MP1, AV_CODEC_ID_MP2, AV_CODEC_ID_MP3}};
const TAvComponent kOwnMuxer{EFFMPEG_REGISTER_TYPE::FFRT_OUTPUT_FORMAT, "own muxer", {}};

// The destructor also runs when a failed ASSERT leaves a test early, so neither registrations nor
// a fake loader reach the next test.
struct Fresh {
  Fresh() { ClearAvRegistrations(); }
  ~Fresh() {
    ClearAvRegistrations();
    SetAvLibraryLoader(nullptr);
  }
};

TEST(AvRegistry, OwnFirstThenFfmpegThenOwnOthers) {
  const Fresh fresh;
  RegisterAvComponent(kOwnCook, true);
  RegisterAvComponent(kOwnWma1, false);
  RegisterAvComponent(kOwnAvi, true);
  RegisterAvComponent(kOwnLast, false);
  RegisterAvComponent(kOwnMpa, true);
  RegisterAvComponent(kOwnMuxer, false);
  RegisterAvComponent(kOwnAvi, false);  // listed already: nothing changes
  EXPECT_FALSE(AvRegistrationsApplied());
  // Registering alone lists nothing; the lists fill when the registrations are applied.
  EXPECT_TRUE(InputFormats().empty());
  ASSERT_TRUE(ApplyAvRegistrations(true, false)) << AvLoadError().toStdString();

  const auto demuxers = InputFormats();
  ASSERT_GT(demuxers.size(), 100u);
  // kOwnAvi was registered as first and later as not first. It keeps its place at the front, and
  // the count below finds it once.
  EXPECT_EQ(demuxers.front().own, &kOwnAvi);
  EXPECT_EQ(demuxers.back().own, &kOwnLast);
  EXPECT_EQ(std::count_if(demuxers.begin(), demuxers.end(), [](auto& e) { return e.own == &kOwnAvi; }), 1);
  EXPECT_TRUE(
      std::any_of(demuxers.begin(), demuxers.end(), [](auto& e) { return e.demuxer && !strcmp(e.name, "wav"); }));
  const auto muxers = OutputFormats();
  EXPECT_EQ(muxers.back().own, &kOwnMuxer);
  EXPECT_TRUE(std::any_of(muxers.begin(), muxers.end(), [](auto& e) { return e.muxer && !strcmp(e.name, "mp3"); }));
  // Each call copies the table: one copy for both ends.
  const auto encoders = Encoders();
  EXPECT_TRUE(std::any_of(encoders.begin(), encoders.end(), [](auto& e) { return !strcmp(e.name, "flac"); }));
  EXPECT_GT(Decoders().size(), encoders.size());

  // Precedence by codec: own first wins, FFmpeg's own beats an own entry not first.
  const struct {
    AVCodecID id;
    const TAvComponent* own;  // null: FFmpeg's decoder comes first
  } rows[] = {{AV_CODEC_ID_COOK, &kOwnCook}, {AV_CODEC_ID_WMAV1, nullptr}, {AV_CODEC_ID_FLAC, nullptr}};
  for (const auto& row : rows) {
    const auto order = DecodersFor(row.id);
    ASSERT_FALSE(order.empty());
    EXPECT_EQ(order.front().own, row.own) << avcodec_get_name(row.id);
    if (!row.own) {
      EXPECT_EQ(order.front().codec->id, row.id);
    }
  }
  // FFmpeg's WMA1 decoder leads, so the own record registered with false closes the list.
  EXPECT_EQ(DecodersFor(AV_CODEC_ID_WMAV1).back().own, &kOwnWma1);
  EXPECT_EQ(ParsersFor(AV_CODEC_ID_MP3).front().own, &kOwnMpa);
  // An ASSERT, because the next line indexes [1], where FFmpeg's parser follows the own one.
  ASSERT_GE(ParsersFor(AV_CODEC_ID_MP3).size(), 2u);
  EXPECT_NE(ParsersFor(AV_CODEC_ID_MP3)[1].parser, nullptr);
}

TEST(AvRegistry, AppliesOnlyWhenFfmpegLoads) {
  const Fresh fresh;
  RegisterAvComponent(kOwnAvi, true);
  SetAvLibraryLoader(std::make_unique<TFakeAvLoader>(std::set<std::string>{"libavutil.so.57"}));
  EXPECT_FALSE(ApplyAvRegistrations(true, false));
  EXPECT_FALSE(AvRegistrationsApplied());
  // A failed apply leaves the lists empty, even of kOwnAvi, which needs nothing from FFmpeg to be
  // listed.
  EXPECT_TRUE(InputFormats().empty());
  SetAvLibraryLoader(nullptr);
  EXPECT_TRUE(ApplyAvRegistrations(true, false));
  const auto demuxers = InputFormats();
  // The registration survived the failed apply: kOwnAvi is listed without being registered again,
  // and only once.
  EXPECT_EQ(std::count_if(demuxers.begin(), demuxers.end(), [](auto& e) { return e.own != nullptr; }), 1);
  // Registering after the list was applied applies it again.
  RegisterAvComponent(kOwnLast, false);
  EXPECT_EQ(InputFormats().back().own, &kOwnLast);
  EXPECT_TRUE(IsAvComponentRegistered(kOwnLast));
  EXPECT_FALSE(IsAvComponentRegistered(kOwnCook));
}

}  // namespace
