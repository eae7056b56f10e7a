// Each side of the ring sleeps until the other has a span for it, not a single block.
// Rings hardly larger than a block, and a reader that hands over fewer sectors than
// asked, must still move every sector once and in order, and end.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "apps/engine/buffer/Buffer.h"
#include "apps/engine/buffer/tests/QueuePoster.h"

namespace {

constexpr int32_t kHandOverSector = 16;

struct HandOverCase {
  int32_t bufferSize, blockSize, sectors;
  int32_t mostPerRead;  // the reader hands over 1 to this many sectors a call
};

TEST(TBufferHandOver, SmallRingsAndShortReadsMoveEverySector) {
  const HandOverCase cases[] = {
      {16, 16, 3000, 16},  // ring of one block: the writer's span cannot fill before the reader waits
      {20, 16, 3000, 5},   // a block over three quarters of the ring
      {17, 16, 3001, 16},  // odd sizes: blocks stop at the end of the ring
      {1600, 16, 20000, 3},
  };
  for (const HandOverCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "ring " << c.bufferSize << "/" << c.blockSize << " reads of " << c.mostPerRead);
    QueuePoster poster;
    TBuffer buffer(poster, kHandOverSector, c.bufferSize, c.blockSize);
    std::mt19937 rng(c.bufferSize);
    std::vector<int32_t> seen;  // written by the writer thread only, read after the stop
    buffer.OnQuerySector = [&](TBuffer&, uint8_t* data, int32_t& count, int32_t sector, bool& final) {
      count = std::min(count, int32_t(rng() % uint32_t(c.mostPerRead)) + 1);
      final = sector + count >= c.sectors;
      for (int32_t i = 0; i < count; ++i) {
        const int32_t at = sector + i;
        std::memcpy(data + static_cast<std::ptrdiff_t>(i) * kHandOverSector, &at, 4);
      }
    };
    buffer.OnWriteSector = [&](TBuffer&, uint8_t* data, int32_t& count, int32_t, bool&) {
      for (int32_t i = 0; i < count; ++i) {
        int32_t stamp = -1;
        std::memcpy(&stamp, data + static_cast<std::ptrdiff_t>(i) * kHandOverSector, 4);
        seen.push_back(stamp);
      }
    };
    bool stopped = false, aborted = true;
    buffer.OnStop = [&](TBuffer&, bool a) {
      stopped = true;
      aborted = a;
    };
    buffer.SetSectorIndexMin(0);
    buffer.SetSectorIndexMax(c.sectors);
    ASSERT_TRUE(buffer.Start(false));
    ASSERT_TRUE(poster.RunUntil([&] { return stopped; })) << "the buffer did not end";
    EXPECT_FALSE(aborted);
    ASSERT_EQ(seen.size(), size_t(c.sectors));
    for (int32_t i = 0; i < c.sectors; ++i) ASSERT_EQ(seen[size_t(i)], i);
  }
}

}  // namespace
