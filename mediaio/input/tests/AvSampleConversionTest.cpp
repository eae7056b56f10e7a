// Sample conversion on hand-made frames: the rounding and clipping of libswresample,
// planar and interleaved input, and the AC-3 five-to-six placement.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "mediaio/input/AvSampleConverter.h"

namespace {

// A frame over caller-held planes.
AVFrame Frame(AVSampleFormat format, int channels, int samples, std::vector<uint8_t*> planes) {
  // Starts from an all-zero frame without buffer references, so the frame owns no sample memory
  // and the planes must outlive its use.
  AVFrame f{};
  f.format = format;
  f.nb_samples = samples;
  // An unspecified order means that only the channel count is known, with no speaker positions.
  f.ch_layout.order = AV_CHANNEL_ORDER_UNSPEC;
  f.ch_layout.nb_channels = channels;
  for (size_t i = 0; i < planes.size() && i < AV_NUM_DATA_POINTERS; ++i) f.data[i] = planes[i];
  f.extended_data = f.data;
  return f;
}

std::vector<int16_t> AsS16(const std::vector<uint8_t>& bytes) {
  std::vector<int16_t> v(bytes.size() / 2);
  // Copies instead of casting the pointer, which avoids reading bytes through an unrelated type.
  std::memcpy(v.data(), bytes.data(), v.size() * 2);
  return v;
}

}  // namespace

TEST(ConvertAvSamples, FloatToS16RoundsToNearestEvenAndClips) {
  float in[] = {0.f,          1.f,           -1.f,  2.f,           -2.f,      0.5f / 32768,
                1.5f / 32768, -0.5f / 32768, 0.25f, std::nanf(""), HUGE_VALF, -HUGE_VALF};
  const int n = static_cast<int>(std::size(in));
  const AVFrame frame = Frame(AV_SAMPLE_FMT_FLT, 1, n, {reinterpret_cast<uint8_t*>(in)});
  std::vector<uint8_t> out;
  ASSERT_TRUE(ConvertAvSamples(frame, IdentityChannelMap(1), AV_SAMPLE_FMT_S16, out));
  // Samples are scaled by 32768. The halves go to the even neighbour: 0.5 gives 0, 1.5 gives 2 and
  // -0.5 gives 0. A full 1.0 would be 32768 and is clipped to 32767, infinities clip to the ends,
  // and NaN becomes 0.
  EXPECT_EQ(AsS16(out), (std::vector<int16_t>{0, 32767, -32768, 32767, -32768, 0, 2, 0, 8192, 0, 32767, -32768}));
}

TEST(ConvertAvSamples, PlanarAndInterleavedGiveTheSameInterleavedSamples) {
  int32_t left[] = {INT32_MIN, 0x12345678, -1}, right[] = {INT32_MAX, 0x10000, 0};
  int32_t packed[] = {left[0], right[0], left[1], right[1], left[2], right[2]};
  std::vector<uint8_t> a, b;
  ASSERT_TRUE(ConvertAvSamples(
      Frame(AV_SAMPLE_FMT_S32P, 2, 3, {reinterpret_cast<uint8_t*>(left), reinterpret_cast<uint8_t*>(right)}),
      IdentityChannelMap(2), AV_SAMPLE_FMT_S16, a));
  ASSERT_TRUE(ConvertAvSamples(Frame(AV_SAMPLE_FMT_S32, 2, 3, {reinterpret_cast<uint8_t*>(packed)}),
                               IdentityChannelMap(2), AV_SAMPLE_FMT_S16, b));
  EXPECT_EQ(a, b);
  // Going from 32 to 16 bits keeps the upper half: 0x12345678 gives 0x1234 and 0x10000 gives 1.
  // For -1 the result stays -1, as a shift gives, where a division would give 0.
  EXPECT_EQ(AsS16(a), (std::vector<int16_t>{-32768, 32767, 0x1234, 1, -1, 0}));
}

TEST(ConvertAvSamples, RefusesWhatItCannotLabelAndLeavesTheOutputAlone) {
  int16_t s[4] = {};
  // The 9 is a marker: a refused call that cleared, resized or wrote the output would change it.
  std::vector<uint8_t> out{9};
  auto* p = reinterpret_cast<uint8_t*>(s);
  // The four refusals in order: an unknown input format, a planar output format, a map with two
  // entries for a one-channel frame, and a planar frame of two channels with only one plane set.
  EXPECT_FALSE(ConvertAvSamples(Frame(AV_SAMPLE_FMT_NONE, 1, 4, {p}), IdentityChannelMap(1), AV_SAMPLE_FMT_S16, out));
  EXPECT_FALSE(ConvertAvSamples(Frame(AV_SAMPLE_FMT_S16, 1, 4, {p}), IdentityChannelMap(1), AV_SAMPLE_FMT_S16P, out));
  EXPECT_FALSE(ConvertAvSamples(Frame(AV_SAMPLE_FMT_S16, 1, 4, {p}), IdentityChannelMap(2), AV_SAMPLE_FMT_S16, out));
  EXPECT_FALSE(ConvertAvSamples(Frame(AV_SAMPLE_FMT_S16P, 2, 4, {p}), IdentityChannelMap(2), AV_SAMPLE_FMT_S16, out));
  EXPECT_EQ(out, std::vector<uint8_t>{9});
}

TEST(FiveToSixChannelMap, PlacesFiveChannelsInto51WithTheMissingSpeakerSilent) {
  const struct {
    uint64_t mask;
    // Each entry belongs to one 5.1 output channel and names the source channel to copy, or -1 for
    // silence. In the quad row the centre is missing, so the third entry is -1 and the LFE comes
    // from source channel 2. An empty map means that the layout cannot be placed.
    TAvChannelMap map;
  } rows[] = {
      {AV_CH_LAYOUT_5POINT0, {0, 1, 2, -1, 3, 4}},
      {AV_CH_LAYOUT_5POINT0_BACK, {0, 1, 2, -1, 3, 4}},
      {AV_CH_LAYOUT_4POINT0 | AV_CH_LOW_FREQUENCY, {}},  // a back centre has no 5.1 place
      {AV_CH_LAYOUT_QUAD | AV_CH_LOW_FREQUENCY, {0, 1, -1, 2, 3, 4}},
  };
  for (const auto& row : rows) {
    AVChannelLayout layout{};
    // The mask is valid only in native order, where the channels are stored in the order of their
    // mask bits.
    layout.order = AV_CHANNEL_ORDER_NATIVE;
    layout.nb_channels = 5;
    layout.u.mask = row.mask;
    EXPECT_EQ(FiveToSixChannelMap(layout), row.map) << row.mask;
  }
}
