// The ring of blocks over a device whose blocks end when the test says so: blocks are
// sent whole, a tail waits for SendLast, the writer waits for a free block, and flush
// lets close return without waiting for sound.
#include <gtest/gtest.h>

#include <QtGlobal>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "audio/output/MCI_Out.h"

namespace {

using namespace std::chrono_literals;

// Shared with the test after the output took the device.
struct FakeState {
  std::mutex lock;
  std::vector<std::vector<uint8_t>> submitted;
  int completed = 0;
  int resets = 0;
  std::function<void()> done;
  TPcmFormat format;
};

class FakeDevice : public IPcmDevice {
 public:
  explicit FakeDevice(FakeState& s) : S(s) {}
  bool Open(const TPcmFormat& f, std::function<void()> cb) override {
    std::lock_guard l(S.lock);
    S.format = f;
    S.done = std::move(cb);
    return true;
  }
  void Submit(const uint8_t* d, size_t n) override {
    std::lock_guard l(S.lock);
    S.submitted.emplace_back(d, d + n);
  }
  void Reset() override {
    int pending = 0;
    {
      std::lock_guard l(S.lock);
      pending = static_cast<int>(S.submitted.size()) - S.completed;
      S.completed = static_cast<int>(S.submitted.size());
      ++S.resets;
    }
    for (int i = 0; i < pending; ++i) S.done();
  }
  int64_t PositionFrames() override {
    std::lock_guard l(S.lock);
    int64_t bytes = 0;
    for (int i = 0; i < S.completed; ++i) bytes += static_cast<int64_t>(S.submitted[static_cast<size_t>(i)].size());
    return bytes / S.format.FrameBytes();
  }
  void Close() override {}
  FakeState& S;
};

struct Fixture {
  FakeState state;
  TMCI_Out out{[this](const TPcmFormat& f, std::function<void()> cb) -> std::unique_ptr<IPcmDevice> {
    auto d = std::make_unique<FakeDevice>(state);
    d->Open(f, std::move(cb));
    return d;
  }};
  void Complete(int n) {
    for (int i = 0; i < n; ++i) {
      {
        std::lock_guard l(state.lock);
        ++state.completed;
      }
      state.done();
    }
  }
  size_t Submitted() {
    std::lock_guard l(state.lock);
    return state.submitted.size();
  }
};

TEST(MciOut, WholeBlocksGoAtOnceAndTheTailWaitsForSendLast) {
  Fixture fx;
  ASSERT_TRUE(fx.out.open(48000, 2, 16, 4, 3, 0x1377, false));  // 16-byte blocks
  std::vector<uint8_t> bytes(16 + 6);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i);
  fx.out.rawwrite(bytes.data(), 16);
  EXPECT_EQ(fx.Submitted(), 1u);
  fx.out.rawwrite(bytes.data() + 16, 6);
  EXPECT_EQ(fx.Submitted(), 1u);
  fx.out.SendLast();
  ASSERT_EQ(fx.Submitted(), 2u);
  EXPECT_EQ(fx.state.submitted[1], std::vector<uint8_t>(bytes.begin() + 16, bytes.end()));
  EXPECT_EQ(fx.out.PlaybackOffsetInSamples(), 22 / 4);
  fx.Complete(1);
  EXPECT_EQ(fx.out.AvPlaybackPosition(), 4 * 1000000 / 48000);
  EXPECT_TRUE(fx.out.StillPlaying());
  fx.Complete(1);
  EXPECT_FALSE(fx.out.StillPlaying());
  fx.out.rawclose();
}

TEST(MciOut, WriterWaitsForAFreeBlock) {
  Fixture fx;
  ASSERT_TRUE(fx.out.open(8000, 1, 16, 2, 2, 0x1, false));  // 4-byte blocks, two of them
  const std::vector<uint8_t> bytes(12, 7);
  std::atomic<bool> returned{false};
  std::thread writer([&] {
    fx.out.rawwrite(bytes.data(), 12);
    returned = true;
  });
  while (fx.Submitted() < 2) std::this_thread::sleep_for(1ms);
  std::this_thread::sleep_for(30ms);
  EXPECT_FALSE(returned);
  EXPECT_EQ(fx.Submitted(), 2u);
  fx.Complete(1);
  writer.join();
  EXPECT_TRUE(returned);
  EXPECT_EQ(fx.Submitted(), 3u);
  fx.Complete(2);
  fx.out.rawclose();
}

TEST(MciOut, FlushThenCloseReturnsWithoutWaiting) {
  Fixture fx;
  ASSERT_TRUE(fx.out.open(48000, 2, 16, 4, 4, 0x1377, false));
  const std::vector<uint8_t> bytes(64, 1);
  fx.out.rawwrite(bytes.data(), 64);
  ASSERT_EQ(fx.Submitted(), 4u);
  fx.out.flush();
  EXPECT_EQ(fx.state.resets, 1);
  EXPECT_FALSE(fx.out.StillPlaying());
  fx.out.rawclose();
  EXPECT_FALSE(fx.out.Opened());
}

TEST(MciOut, ClosedOutputIgnoresWrites) {
  Fixture fx;
  const uint8_t b[4] = {};
  EXPECT_EQ(fx.out.rawwrite(b, 4), 0);
  EXPECT_EQ(fx.out.AvPlaybackPosition(), -1);
  EXPECT_EQ(fx.Submitted(), 0u);
  EXPECT_FALSE(fx.out.open(48000, 2, 16, 0, 8, 0, false));
}

TEST(MciOut, NullDevicePlaysOutBeforeClose) {
  setenv("FENWIX_AUDIO_DEVICE", "null", 1);
  TMCI_Out out;
  ASSERT_TRUE(out.open(8000, 1, 16, 80, 4, 0x1, false));  // 10 ms blocks
  const std::vector<uint8_t> bytes(800, 0);               // five blocks
  const auto start = std::chrono::steady_clock::now();
  out.rawwrite(bytes.data(), static_cast<int>(bytes.size()));
  out.SendLast();
  out.rawclose();
  // The null device takes each block as long as it plays, so the close cannot come
  // before the five blocks have sounded.
  EXPECT_GE(std::chrono::steady_clock::now() - start, 5 * 10ms);
}

}  // namespace
