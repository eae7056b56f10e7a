#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "audio/core/AudioIO.h"
#include "audio/core/Speakers.h"

namespace {

// A stereo float pin, owning or referencing.
void MakeStereo(TAudioIO& pin, bool owning) {
  pin.set_format(AD_LINEAR32F);
  pin.set_mask(0x3);
  if (owning) pin.set_own_buffer(true);
}

std::vector<float> ChannelSamples(const TAudioIO& pin, int k) {
  const float* p = pin.channel(k).Samples<float>();
  return std::vector<float>(p, p + pin.sample_count());
}

struct PostCounter {
  int posts = 0;
  int32_t lastCount = -1;
  void Attach(TAudioIO& pin) {
    pin.PostData = [this](TAudioSender, TAudioIO& src) {
      ++posts;
      lastCount = src.sample_count();
    };
  }
};

}  // namespace

TEST(PinTransferTest, SubmitBufferAppendsOrReferences) {
  const float first[] = {1, 2, 3, 10, 20, 30};  // left block, then right block
  const float second[] = {4, 40};

  TAudioIO owning;
  MakeStereo(owning, true);
  owning.Submit_buffer(nullptr, first, 3);
  owning.Submit_buffer(nullptr, second, 1);
  EXPECT_EQ(ChannelSamples(owning, 0), (std::vector<float>{1, 2, 3, 4}));
  EXPECT_EQ(ChannelSamples(owning, 1), (std::vector<float>{10, 20, 30, 40}));
  EXPECT_NE(owning.channel(0).Samples<const float>(), first);

  TAudioIO referencing;
  MakeStereo(referencing, false);
  EXPECT_EQ(referencing.Submit_buffer(nullptr, first, 3), 3);
  EXPECT_EQ(referencing.channel(0).Samples<const float>(), first);
  EXPECT_EQ(referencing.channel(1).Samples<const float>(), first + 3);
  EXPECT_EQ(referencing.sample_count(), 3);
  EXPECT_FALSE(referencing.own_buffer());
}

TEST(PinTransferTest, SubmitBufferPostsEvenEmptyButPostNeedsSamples) {
  TAudioIO pin;
  MakeStereo(pin, true);
  PostCounter counter;
  counter.Attach(pin);
  pin.Post(nullptr);
  EXPECT_EQ(counter.posts, 0);
  pin.Submit_buffer(nullptr, nullptr, 0);
  EXPECT_EQ(counter.posts, 1);
  const float block[] = {1, 2};
  pin.Submit_buffer(nullptr, block, 1);
  pin.Post(nullptr);
  EXPECT_EQ(counter.posts, 3);
  EXPECT_EQ(counter.lastCount, 1);
}

TEST(PinTransferTest, SubmitTakesEverySampleOfTheSource) {
  const float block[] = {1, 2, 3, 10, 20, 30};
  for (bool owning : {true, false}) {
    TAudioIO src, dest;
    MakeStereo(src, true);
    MakeStereo(dest, owning);
    src.Submit_buffer(nullptr, block, 3);
    PostCounter counter;
    counter.Attach(dest);
    dest.Submit(nullptr, src);
    EXPECT_EQ(src.sample_count(), 0);
    EXPECT_EQ(dest.sample_count(), 3);
    EXPECT_EQ(counter.posts, 1);
    EXPECT_EQ(ChannelSamples(dest, 1), (std::vector<float>{10, 20, 30}));
    // Referencing copies nothing.
    EXPECT_EQ(dest.channel(0).sample_buffer == src.channel(0).sample_buffer, !owning);
  }
}

TEST(PinTransferTest, SubmitGivesSilenceToSpeakersTheSourceLacks) {
  const float stereo[] = {1, 2, 3, 4};
  for (bool owning : {true, false}) {
    TAudioIO src, dest;
    MakeStereo(src, true);
    src.Submit_buffer(nullptr, stereo, 2);
    dest.set_format(AD_LINEAR32F);
    dest.set_mask(0x7);  // the centre has no counterpart
    if (owning) dest.set_own_buffer(true);
    // A first block leaves something behind in the owning centre's storage.
    if (owning) {
      const float old[] = {9, 9, 9, 9, 9, 9};
      dest.Submit_buffer(nullptr, old, 2);
      ASSERT_TRUE(dest.SetConsumedSamples(2));
    }
    dest.Submit(nullptr, src);
    ASSERT_EQ(dest.channel(2).fdefinition, SPK_FRONT_CENTER);
    ASSERT_NE(dest.channel(2).sample_buffer, nullptr);
    EXPECT_EQ(ChannelSamples(dest, 2), (std::vector<float>{0, 0})) << owning;
    EXPECT_EQ(ChannelSamples(dest, 1), (std::vector<float>{3, 4})) << owning;
  }
}

TEST(PinTransferTest, SetConsumedSamplesBounds) {
  struct Case {
    int32_t n;
    bool result;
    std::vector<float> left;
  };
  const Case cases[] = {
      {0, false, {1, 2, 3}}, {-1, false, {1, 2, 3}}, {1, true, {2, 3}}, {3, true, {}}, {4, false, {1, 2, 3}}};
  const float block[] = {1, 2, 3, 10, 20, 30};
  for (bool owning : {true, false}) {
    for (const Case& c : cases) {
      TAudioIO pin;
      MakeStereo(pin, owning);
      pin.Submit_buffer(nullptr, block, 3);
      EXPECT_EQ(pin.SetConsumedSamples(c.n), c.result) << c.n;
      EXPECT_EQ(ChannelSamples(pin, 0), c.left) << c.n << " owning " << owning;
    }
  }
}

TEST(PinTransferTest, InterleavedConsumeMovesWholeFrames) {
  TAudioIO pin;
  pin.set_format(AD_PCM16LE);
  pin.set_mask(0x3);
  pin.set_own_buffer(true);
  const int16_t frames[] = {1, -1, 2, -2, 3, -3};
  pin.Submit_buffer(nullptr, frames, 3);
  ASSERT_TRUE(pin.SetConsumedSamples(2));
  int16_t left[2];
  std::memcpy(left, pin.interleaved_audio_data(), sizeof left);
  EXPECT_EQ(left[0], 3);
  EXPECT_EQ(left[1], -3);
}

TEST(PinTransferTest, FillSamplesAppendsSilence) {
  TAudioIO pin;
  MakeStereo(pin, true);
  const float block[] = {1, 2};
  pin.Submit_buffer(nullptr, block, 1);
  EXPECT_EQ(pin.FillSamples(0), 1);
  EXPECT_EQ(pin.FillSamples(2), 3);
  EXPECT_EQ(ChannelSamples(pin, 1), (std::vector<float>{2, 0, 0}));
}

TEST(PinTransferTest, StorageFollowsFormatAndOwnership) {
  TAudioIO pin;
  MakeStereo(pin, false);
  pin.set_buffer_size(64);
  EXPECT_EQ(pin.channel(0).sample_buffer, nullptr);
  pin.set_own_buffer(true);
  ASSERT_NE(pin.channel(0).sample_buffer, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(pin.channel(1).sample_buffer) % 16, 0u);
  EXPECT_EQ(pin.buffer_bytesize(), 64 * 4 * 2);

  pin.set_format(AD_PCM16LE);  // a new format drops owned storage
  EXPECT_FALSE(pin.own_buffer());
  EXPECT_EQ(pin.buffer_size(), 0);

  // A channel added to an owning pin gets storage at once.
  MakeStereo(pin, true);
  pin.set_buffer_size(16);
  pin.AddChannel(SPK_FRONT_CENTER);
  EXPECT_NE(pin.FindChannel(SPK_FRONT_CENTER)->sample_buffer, nullptr);
  EXPECT_TRUE(pin.HasSpeaker(SPK_FRONT_CENTER));
  EXPECT_FALSE(pin.HasSpeaker(SPK_LOW_FREQUENCY));
}

TEST(PinTransferTest, AssignCopiesTheDescriptionOnly) {
  TAudioIO src;
  MakeStereo(src, true);
  src.sample_rate = 48000;
  src.relation = CHR_DOLBY;
  src.set_buffer_size(32);
  TAudioIO copy;
  copy.Assign(src);
  EXPECT_EQ(copy.mask(), 0x3u);
  EXPECT_EQ(copy.format(), AD_LINEAR32F);
  EXPECT_EQ(copy.sample_rate, 48000);
  EXPECT_EQ(copy.relation, CHR_DOLBY);
  EXPECT_EQ(copy.buffer_size(), 32);
  EXPECT_FALSE(copy.own_buffer());
  EXPECT_EQ(copy.channel(0).sample_buffer, nullptr);

  // An owning pin keeps storage that matches the size it now states.
  TAudioIO owning;
  owning.set_format(AD_PCM16LE);
  owning.set_mask(0x1);
  owning.set_own_buffer(true);
  owning.Assign(src);
  ASSERT_TRUE(owning.own_buffer());
  const std::vector<float> block(64, 0.5f);
  owning.Submit_buffer(nullptr, block.data(), 32);
  EXPECT_EQ(ChannelSamples(owning, 1).back(), 0.5f);
}
