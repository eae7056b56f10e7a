// Handing out queued blocks by exact request sizes, and when the reader must read more.

#include <gtest/gtest.h>

#include <numeric>

#include "mediaio/queues/RipAudioBufferListDispatcher.h"

namespace {

// Queues one block of n stereo 16-bit samples counting up from first.
void QueueBlock(TRipAudioBufferList& list, int32_t n, int16_t first) {
  TAudioIO pin;
  pin.set_format(AD_PCM16LE);
  pin.set_mask(0x3);
  pin.set_own_buffer(true);
  std::vector<int16_t> samples(static_cast<size_t>(2 * n));
  std::iota(samples.begin(), samples.end(), first);
  pin.Submit_buffer(nullptr, samples.data(), n);
  list.DoReceiveAudioData(nullptr, pin);
  EXPECT_EQ(pin.sample_count(), 0);  // the block took them
}

}  // namespace

TEST(RipAudioBufferList, RequestsTakeExactlyTheirSizeOrNothing) {
  struct Case {
    const char* name;
    std::vector<int32_t> blocks;  // samples per block
    std::vector<int32_t> requests;
    std::vector<int32_t> results;
    int32_t remaining;
    int32_t block_count;
  };
  const std::vector<Case> cases = {
      {"one frame from three", {1152, 1152, 1152}, {4608}, {4608}, 9216, 2},
      {"part of a block, then its rest", {1152}, {1000, 3608}, {1000, 3608}, 0, 0},
      {"a part leaves the block queued", {1152}, {1000}, {1000}, 3608, 1},
      {"more than is queued", {1152}, {4612, 4608}, {0, 4608}, 0, 0},
      {"across blocks", {100, 100, 100}, {600, 700, 600}, {600, 0, 600}, 0, 0},
      {"nothing asked", {100}, {0}, {0}, 400, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TRipAudioBufferList list;
    int16_t next = 0;
    for (int32_t n : c.blocks) {
      QueueBlock(list, n, next);
      next = static_cast<int16_t>(next + 2 * n);
    }
    int16_t expected = 0;
    for (size_t i = 0; i < c.requests.size(); ++i) {
      std::vector<int16_t> out(static_cast<size_t>(c.requests[i] / 2 + 1), -1);
      EXPECT_EQ(list.GetDecoded(reinterpret_cast<uint8_t*>(out.data()), c.requests[i]), c.results[i]) << i;
      // The bytes handed out continue where the last request stopped.
      for (int32_t k = 0; k < c.results[i] / 2; ++k) ASSERT_EQ(out[static_cast<size_t>(k)], expected++) << i;
    }
    EXPECT_EQ(list.RemainingBufferSize(), c.remaining);
    EXPECT_EQ(list.BlockCount(), c.block_count);
  }
}

TEST(RipAudioBufferList, ClearDropsEveryBlock) {
  TRipAudioBufferList list;
  QueueBlock(list, 1152, 0);
  list.SetMinSize(1);
  EXPECT_FALSE(list.Starving());
  list.Clear();
  EXPECT_EQ(list.RemainingBufferSize(), 0);
  EXPECT_EQ(list.BlockCount(), 0);
  EXPECT_TRUE(list.Starving());
  uint8_t byte = 0;
  EXPECT_EQ(list.GetDecoded(&byte, 1), 0);
}

TEST(RipAudioBufferListDispatcher, StarvingFollowsMinSizeAndEveryQueue) {
  TRipAudioBufferListDispatcher dispatcher;
  EXPECT_FALSE(dispatcher.Starving());  // MinSize 0: never
  dispatcher.SetMinSize(1);
  EXPECT_TRUE(dispatcher.Starving());  // no queue yet
  TRipAudioBufferList* first = dispatcher.AddAudioBuffer(3);
  TRipAudioBufferList* second = dispatcher.AddAudioBuffer(5);
  EXPECT_EQ(first->MinSize(), 1);
  EXPECT_EQ(dispatcher.FindByOutputStreamIndex(5), second);
  EXPECT_EQ(dispatcher.FindByOutputStreamIndex(4), nullptr);
  EXPECT_EQ(dispatcher.FirstBuffer(), first);
  EXPECT_EQ(dispatcher.LastBuffer(), second);
  EXPECT_EQ(dispatcher.AudioBuffer(2), nullptr);
  QueueBlock(*first, 10, 0);
  EXPECT_TRUE(dispatcher.Starving());  // the second queue is empty
  QueueBlock(*second, 10, 0);
  EXPECT_FALSE(dispatcher.Starving());
  dispatcher.SetMinSize(2);
  EXPECT_EQ(second->MinSize(), 2);
  EXPECT_TRUE(dispatcher.Starving());
  dispatcher.SetMinSize(0);
  EXPECT_FALSE(dispatcher.Starving());
}

TEST(RipAudioBufferListDispatcher, APacketOfAStreamWithoutOutputGoesNowhere) {
  TRipAudioBufferListDispatcher dispatcher;
  EXPECT_FALSE(dispatcher.Dispatch(nullptr, nullptr));
  TRipAudioBufferList list;
  EXPECT_FALSE(list.Push(nullptr, nullptr));
  EXPECT_EQ(dispatcher.Count(), 0);
}
