#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "audio/core/AudioFilterFactory.h"

class TThreadProbe : public TAudioFilterBase {
  Q_OBJECT

 public:
  void Filter(TAudioSender) override {}
  void UnInit() override {}
};

// Chains are built on several threads at once while registrations still arrive.
TEST(FilterFactoryThreadsTest, LookupsAndRegistrationsFromManyThreads) {
  std::vector<std::thread> threads;
  threads.reserve(4);
  std::atomic<int> made{0};
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t, &made] {
      for (int i = 0; i < 200; ++i) {
        if (t == 0) RegisterAudioFilter<TThreadProbe>();
        AudioFilterFactory().RegisterAudioFilter({QStringLiteral("TOther%1").arg(i % 8), nullptr});
        if (AudioFilterFactory().GetFilter("tthreadprobe")) ++made;
        AudioFilterFactory().have_filter("TOther3");
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_GT(made.load(), 0);
  EXPECT_TRUE(AudioFilterFactory().have_filter("TThreadProbe"));
}

#include "FilterFactoryThreadsTest.moc"
