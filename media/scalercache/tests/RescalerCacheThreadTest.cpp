// Eight threads ask one cache for the same conversions and scale with what they get.
#include <gtest/gtest.h>

#include <map>
#include <thread>
#include <vector>

extern "C" {
#include <libswscale/swscale.h>
}

#include "media/ff/AvLibraries.h"
#include "media/scalercache/RescalerCache.h"
#include "media/scalercache/tests/ScalePictures.h"

namespace {

// Entries are compared by address within a thread and then between threads, and each picture with
// one made beforehand on the main thread. The 24 requests stay far below the limit of 501, so no
// eviction can change an address.
TEST(RescalerCacheThreads, OneContextPerRequestAcrossThreads) {
  ASSERT_TRUE(LoadAvLibraries(true) && ScalerLoaded()) << AvLoadError().toStdString();
  std::vector<TScaleRequest> requests;
  for (int i = 0; i < 12; ++i) {
    requests.push_back({32 + 4 * i, 24, AV_PIX_FMT_YUV420P, 16, 12 + 2 * i, AV_PIX_FMT_RGB24, SWS_BILINEAR});
    requests.push_back({32 + 4 * i, 24, AV_PIX_FMT_YUV420P, 16, 12 + 2 * i, AV_PIX_FMT_BGRA, SWS_BICUBIC});
  }
  std::vector<TTestPicture> sources, expected;
  for (const TScaleRequest& r : requests) {
    sources.push_back(SourcePicture(r));
    expected.push_back(ScaledDirectly(r, sources.back()));
  }

  // This is the process's one cache, so the count at the end holds only while nothing else in the
  // process adds other entries to it.
  TRescaler_Cache& cache = RescalerCache();
  constexpr int kThreads = 8;
  std::vector<std::vector<TRescaler_Cache_Entry*>> seen(kThreads, std::vector<TRescaler_Cache_Entry*>(requests.size()));
  // Each thread writes only its own element; the main thread reads them after the joins.
  std::vector<int> wrong(kThreads, 0);
  std::vector<std::thread> threads;
  threads.reserve(kThreads);
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int round = 0; round < 10; ++round)
        for (size_t k = 0; k < requests.size(); ++k) {
          // 7 shares no factor with 24, so a round visits each request once, in scattered order.
          // Thread 0 starts 0, 7, 14 and thread 1 starts 5, 12, 19, which makes different threads
          // ask for different entries at the same time.
          const size_t i = (k * 7 + static_cast<size_t>(t) * 5 + static_cast<size_t>(round)) % requests.size();
          const TScaleRequest& r = requests[i];
          const auto entry =
              cache.Get_Cached_rescaler(r.srcW, r.srcH, r.srcFormat, r.dstW, r.dstH, r.dstFormat, r.flags);
          if (!seen[t][i]) seen[t][i] = entry.get();
          if (seen[t][i] != entry.get()) ++wrong[t];
          TTestPicture out(r.dstW, r.dstH, r.dstFormat);
          entry->scale(sources[i].planes.data(), sources[i].strides.data(), 0, r.srcH, out.planes.data(),
                       out.strides.data());
          if (out.bytes != expected[i].bytes) ++wrong[t];
        }
    });
  for (auto& th : threads) th.join();

  EXPECT_EQ(cache.Count(), static_cast<int>(requests.size()));
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(wrong[t], 0) << "thread " << t;
    EXPECT_EQ(seen[t], seen[0]) << "thread " << t;
  }
}

}  // namespace
