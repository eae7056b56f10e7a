/*
 * Checks the cache one thread at a time: which requests share an entry, that the pictures match
 * libswscale's own, which entry is evicted and what a failed context leaves behind. Each test gets
 * a fresh cache from the fixture, so counts and indexes start from nothing. The libraries are
 * loaded once for the whole suite, before the first request.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

extern "C" {
#include <libswscale/swscale.h>
}

#include "media/ff/AvLibraries.h"
#include "media/scalercache/RescalerCache.h"
#include "media/scalercache/tests/ScalePictures.h"

namespace {

class RescalerCacheTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(LoadAvLibraries(true) && ScalerLoaded()) << AvLoadError().toStdString(); }
  std::shared_ptr<TRescaler_Cache_Entry> Get(const TScaleRequest& r) {
    return cache.Get_Cached_rescaler(r.srcW, r.srcH, r.srcFormat, r.dstW, r.dstH, r.dstFormat, r.flags);
  }
  TRescaler_Cache cache;
};

TEST_F(RescalerCacheTest, OneEntryPerDistinctRequest) {
  const TScaleRequest a{64, 48, AV_PIX_FMT_YUV420P, 32, 24, AV_PIX_FMT_RGB24, SWS_BICUBIC};
  // The same four sizes in another order: the XOR hash collides, so only a comparison of all the
  // values can tell the two requests apart.
  const TScaleRequest swapped{32, 24, AV_PIX_FMT_YUV420P, 64, 48, AV_PIX_FMT_RGB24, SWS_BICUBIC};
  const auto first = Get(a);
  ASSERT_NE(first->sws_context(), nullptr);
  EXPECT_EQ(Get(a), first);
  const auto other = Get(swapped);
  EXPECT_NE(other, first);
  EXPECT_EQ(other->FHash(), first->FHash());
  EXPECT_EQ(first->Compare(*other), 0);
  EXPECT_EQ(Get(swapped), other);
  EXPECT_NE(Get({64, 48, AV_PIX_FMT_YUV420P, 32, 24, AV_PIX_FMT_RGB24, SWS_BILINEAR}), first);
  EXPECT_EQ(cache.Count(), 3);
  // Two entries of one hash sit together, from the lowest index Find gives.
  int index = -1;
  // With bicubic as 4 and RGB24 as 2 the pair hashes to ~(72 ^ 2 ^ 4) = -79 and the bilinear entry
  // to -73. The pair therefore holds indexes 0 and 1, and the -78 asked for below is absent.
  ASSERT_TRUE(cache.Find(first->FHash(), index));
  EXPECT_EQ(cache.IndexOf(first->FHash()), index);
  EXPECT_EQ(cache.Items(index)->FHash(), cache.Items(index + 1)->FHash());
  EXPECT_EQ(cache.IndexOf(first->FHash() + 1), -1);
  for (int i = 1; i < cache.Count(); ++i) EXPECT_LE(cache.Items(i - 1)->FHash(), cache.Items(i)->FHash());
}

TEST_F(RescalerCacheTest, ScalesAsLibswscaleDoes) {
  for (const TScaleRequest& r : std::vector<TScaleRequest>{
           {64, 48, AV_PIX_FMT_YUV420P, 32, 24, AV_PIX_FMT_RGB24, SWS_BICUBIC},
           {17, 13, AV_PIX_FMT_RGB24, 40, 30, AV_PIX_FMT_YUV420P, SWS_BILINEAR},
           {720, 576, AV_PIX_FMT_YUV420P, 720, 480, AV_PIX_FMT_YUV420P, SWS_LANCZOS},
           {100, 75, AV_PIX_FMT_BGRA, 33, 21, AV_PIX_FMT_YUYV422, SWS_POINT},
       }) {
    SCOPED_TRACE(r.srcW);
    const TTestPicture source = SourcePicture(r);
    const TTestPicture expected = ScaledDirectly(r, source);
    TTestPicture ours(r.dstW, r.dstH, r.dstFormat);
    const auto entry = Get(r);
    // Read after Get, so that the difference below is the one use scale itself counts.
    const int64_t uses = entry->FUsage_Count();
    EXPECT_EQ(
        entry->scale(source.planes.data(), source.strides.data(), 0, r.srcH, ours.planes.data(), ours.strides.data()),
        r.dstH);
    EXPECT_EQ(entry->FUsage_Count(), uses + 1);
    EXPECT_EQ(ours.bytes, expected.bytes);
  }
}

TEST_F(RescalerCacheTest, EvictsTheLeastUsedBeyond501) {
  // Only the source width varies, and the other terms cancel out to leave a hash of ~srcW, so the
  // entries all have different hashes.
  auto request = [](int i) { return TScaleRequest{16 + i, 16, AV_PIX_FMT_GRAY8, 8, 8, AV_PIX_FMT_GRAY8, SWS_POINT}; };
  std::shared_ptr<TRescaler_Cache_Entry> unused;
  for (int i = 0; i < TRescaler_Cache::kMaxEntries; ++i) {
    const auto e = Get(request(i));
    if (i == 300)
      unused = e;
    else
      e->sws_context();
  }
  ASSERT_EQ(cache.Count(), 501);
  const auto newest = Get(request(501));
  EXPECT_EQ(cache.Count(), 501);
  std::set<TRescaler_Cache_Entry*> kept;
  for (int i = 0; i < cache.Count(); ++i) kept.insert(cache.Items(i).get());
  EXPECT_FALSE(kept.count(unused.get()));
  // The newcomer has been used no more than entry 300, and its hash ~517 = -518 is the lowest, so
  // a tie would fall on it. Its presence shows that eviction spares the entry just made.
  EXPECT_TRUE(kept.count(newest.get()));
  // An evicted entry still held by its user keeps its context.
  EXPECT_NE(unused->sws_context(), nullptr);

  // Ties go to the first in hash order.
  TRescaler_Cache tied;
  tied.Get_Cached_rescaler(16, 16, AV_PIX_FMT_GRAY8, 8, 8, AV_PIX_FMT_GRAY8, SWS_POINT);
  tied.Get_Cached_rescaler(17, 16, AV_PIX_FMT_GRAY8, 8, 8, AV_PIX_FMT_GRAY8, SWS_POINT);
  // Widths 16 and 17 hash to -17 and -18, so the entry of width 17 stands first and goes first.
  const int32_t lower = std::min(tied.Items(0)->FHash(), tied.Items(1)->FHash());
  EXPECT_EQ(tied.remove_less_used(), 0);
  EXPECT_NE(tied.Items(0)->FHash(), lower);
  EXPECT_EQ(tied.remove_less_used(), 0);
  EXPECT_EQ(tied.remove_less_used(), -1);
}

TEST_F(RescalerCacheTest, AFailedContextIsNotKept) {
  // libswscale makes no context for a source width of 0.
  const TScaleRequest bad{0, 16, AV_PIX_FMT_YUV420P, 16, 16, AV_PIX_FMT_RGB24, SWS_BILINEAR};
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      Get(bad);
      ADD_FAILURE() << "no error on attempt " << attempt;
    } catch (const EQelError& e) {
      EXPECT_EQ(std::string(e.what()),
                "Impossible to init rescaler for SrcH=16, srcW=0, SrcF=0, DstH=16, DstW=16, DstF=2, Flags=00000002");
    }
    EXPECT_EQ(cache.Count(), 0);
  }
}

}  // namespace
