// The sound devices without a sound card: the null device and ALSA's "null" PCM play
// every block, report each one done, and drop queued sound on a reset.
#include <gtest/gtest.h>

#include <QtGlobal>
#include <atomic>
#include <chrono>
#include <semaphore>
#include <vector>

#include "platform/audio/AlsaPcmDevice.h"
#include "platform/audio/NullPcmDevice.h"

namespace {

using namespace std::chrono_literals;

struct DoneCounter {
  std::atomic<int> done{0};
  std::counting_semaphore<64> sem{0};
  std::function<void()> Callback() {
    return [this] {
      ++done;
      sem.release();
    };
  }
};

std::unique_ptr<IPcmDevice> MakeDevice(bool alsa) {
  if (alsa) return std::make_unique<TAlsaPcmDevice>("null");
  return std::make_unique<TNullPcmDevice>();
}

class PcmDevices : public testing::TestWithParam<bool> {};

TEST_P(PcmDevices, PlaysEveryBlockAndReportsPosition) {
  DoneCounter c;
  auto dev = MakeDevice(GetParam());
  const TPcmFormat f{48000, 2, 16, false, 0x3, false};
  ASSERT_TRUE(dev->Open(f, c.Callback()));
  const std::vector<uint8_t> block(std::size_t{480} * 4, 0);  // 10 ms
  for (int i = 0; i < 5; ++i) dev->Submit(block.data(), block.size());
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(c.sem.try_acquire_for(5s));
  EXPECT_EQ(c.done, 5);
  EXPECT_EQ(dev->PositionFrames(), 5 * 480);
  dev->Close();
}

TEST_P(PcmDevices, ResetDropsQueuedSoundAtOnce) {
  DoneCounter c;
  auto dev = MakeDevice(GetParam());
  ASSERT_TRUE(dev->Open({8000, 1, 16, false, 0x4, false}, c.Callback()));
  const std::vector<uint8_t> second(16000, 0);  // one second each
  for (int i = 0; i < 4; ++i) dev->Submit(second.data(), second.size());
  const auto start = std::chrono::steady_clock::now();
  dev->Reset();
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(c.sem.try_acquire_for(5s));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 900ms);
  dev->Close();
}

INSTANTIATE_TEST_SUITE_P(NullAndAlsaNull, PcmDevices, testing::Values(false, true),
                         [](const auto& info) { return info.param ? "AlsaNull" : "Null"; });

TEST(PcmDevices, OpenRefusesAFormatWithoutFrames) {
  TNullPcmDevice dev;
  EXPECT_FALSE(dev.Open({48000, 0, 16, false, 0, false}, {}));
}

}  // namespace
