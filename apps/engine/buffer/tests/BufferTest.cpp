#include "apps/engine/buffer/Buffer.h"
#include "apps/engine/buffer/tests/QueuePoster.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

namespace {

void Stamp(uint8_t* slot, int32_t sector, int32_t size) {
  std::memcpy(slot, &sector, 4);
  std::memcpy(slot + size - 4, &sector, 4);
}
int32_t StampOf(const uint8_t* slot, int32_t size, bool& whole) {
  int32_t head = 0, tail = 0;
  std::memcpy(&head, slot, 4);
  std::memcpy(&tail, slot + size - 4, 4);
  whole = head == tail;
  return head;
}

// A fake owner: stamps every sector with its number, checks that the writer sees them
// once and in order, and records what the buffer reported.
struct Owner {
  static constexpr int32_t kSector = 64;
  QueuePoster poster;
  TBuffer buffer;
  std::mutex lock;  // guards the records written by both threads
  std::vector<int32_t> written;
  std::vector<std::pair<int32_t, bool>> queries;  // count, Final
  int readerCalls = 0, writerCalls = 0;
  bool inOrder = true;
  int32_t maxOccupation = 0;
  int stops = 0, starts = 0, writerStarts = 0, writerStops = 0;
  bool stopAborted = false;
  std::function<void(int32_t sector, int32_t& count, bool& final)> readHook;
  std::function<void(int32_t sector, int32_t& count, bool& final)> writeHook;

  Owner(int32_t bufferSize, int32_t blockSize) : buffer(poster, kSector, bufferSize, blockSize) {
    buffer.OnStart = [this](TBuffer&, int32_t, int32_t) { ++starts; };
    buffer.OnStop = [this](TBuffer& b, bool aborted) {
      EXPECT_FALSE(b.Buffering());
      ++stops;
      stopAborted = aborted;
    };
    buffer.OnStartInWriterThread = [this](TBuffer&, int32_t, int32_t) { ++writerStarts; };
    buffer.OnStopInWriterThread = [this](TBuffer&, bool) { ++writerStops; };
    buffer.OnQuerySector = [this](TBuffer& b, uint8_t* data, int32_t& count, int32_t sector, bool& final) {
      {
        std::lock_guard guard(lock);
        ++readerCalls;
        queries.emplace_back(count, final);
      }
      if (readHook) readHook(sector, count, final);
      for (int32_t i = 0; i < count; ++i) Stamp(data + static_cast<std::ptrdiff_t>(i) * kSector, sector + i, kSector);
      NoteOccupation(b);
    };
    buffer.OnWriteSector = [this](TBuffer& b, uint8_t* data, int32_t& count, int32_t sector, bool& final) {
      if (writeHook) writeHook(sector, count, final);
      std::lock_guard guard(lock);
      ++writerCalls;
      for (int32_t i = 0; i < count; ++i) {
        bool whole = false;
        const int32_t stamp = StampOf(data + static_cast<std::ptrdiff_t>(i) * kSector, kSector, whole);
        const int32_t expected = written.empty() ? b.SectorIndexMin() : written.back() + 1;
        if (!whole || stamp != sector + i || stamp != expected) inOrder = false;
        written.push_back(stamp);
      }
      maxOccupation = std::max(maxOccupation, b.BufferOccupation());
    };
  }
  void NoteOccupation(TBuffer& b) {
    std::lock_guard guard(lock);
    maxOccupation = std::max(maxOccupation, b.BufferOccupation());
  }
  bool Run(int32_t min, int32_t max) {
    buffer.SetSectorIndexMin(min);
    buffer.SetSectorIndexMax(max);
    if (!buffer.Start(true)) return false;
    return poster.RunUntil([this] { return stops > 0; });
  }
};

struct RangeCase {
  int32_t min, max, bufferSize, blockSize;
};

TEST(TBufferRanges, EverySectorArrivesOnceAndInOrder) {
  const RangeCase cases[] = {
      {0, 100, 1600, 16},      // below three quarters: the reader's last step starts the writer
      {0, 20000, 1600, 16},    // many turns of the ring
      {7, 7 + 5003, 160, 16},  // a range that is not a multiple of the block
      {0, 1000, 48, 16},       // a ring of three blocks
      {3, 3 + 999, 1601, 1},   // single-sector blocks
  };
  for (const RangeCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.min << ".." << c.max << " ring " << c.bufferSize << "/" << c.blockSize);
    Owner owner(c.bufferSize, c.blockSize);
    ASSERT_TRUE(owner.Run(c.min, c.max));
    EXPECT_EQ(owner.stops, 1);
    EXPECT_FALSE(owner.stopAborted);
    EXPECT_TRUE(owner.inOrder);
    ASSERT_EQ(owner.written.size(), static_cast<size_t>(c.max - c.min));
    EXPECT_EQ(owner.written.front(), c.min);
    EXPECT_EQ(owner.written.back(), c.max - 1);
    EXPECT_LE(owner.maxOccupation, c.bufferSize);
    EXPECT_EQ(owner.writerStarts, 1);
    EXPECT_EQ(owner.writerStops, 1);
    const int32_t remainder = (c.max - c.min) % c.blockSize;
    EXPECT_EQ(owner.queries.back().first, remainder == 0 ? c.blockSize : remainder);
    EXPECT_TRUE(owner.queries.back().second);
    for (size_t i = 0; i + 1 < owner.queries.size(); ++i) EXPECT_FALSE(owner.queries[i].second);
    EXPECT_EQ(owner.buffer.WrittenSectors(), c.max - c.min);
    EXPECT_EQ(owner.buffer.BufferOccupation(), 0);
  }
}

TEST(TBufferRanges, EmptyRangeEndsWithoutCallbacks) {
  Owner owner(1600, 16);
  ASSERT_TRUE(owner.Run(50, 50));
  EXPECT_EQ(owner.readerCalls, 0);
  EXPECT_EQ(owner.writerCalls, 0);
  EXPECT_EQ(owner.stops, 1);
  EXPECT_FALSE(owner.stopAborted);
}

TEST(TBufferRanges, WriterWaitsForThreeQuartersOfTheRing) {
  Owner owner(1600, 16);
  int32_t firstWriteOccupation = -1;
  owner.writeHook = [&](int32_t, int32_t&, bool&) {
    if (firstWriteOccupation < 0) firstWriteOccupation = owner.buffer.ReaderPosition();
  };
  ASSERT_TRUE(owner.Run(0, 4000));
  EXPECT_GE(firstWriteOccupation, 1200);
  EXPECT_TRUE(owner.inOrder);
}

// The threads hand sectors over in spans of blocks; the fill the window shows must
// still be what the reader stored and the writer has not written, at every block.
TEST(TBufferRanges, OccupationIsExactAtEveryBlock) {
  Owner owner(1600, 16);
  constexpr int32_t kReaderStopsAt = 1280;
  std::atomic<bool> readerHeld{false}, checked{false};
  std::vector<std::pair<int32_t, int32_t>> seen;  // shown, reader - writer position
  owner.readHook = [&](int32_t sector, int32_t&, bool&) {
    if (sector != kReaderStopsAt) return;
    readerHeld = true;
    while (!checked) std::this_thread::yield();
  };
  owner.writeHook = [&](int32_t, int32_t&, bool&) {
    if (checked) return;
    while (!readerHeld) std::this_thread::yield();
    TBuffer& b = owner.buffer;
    seen.emplace_back(b.BufferOccupation(), b.ReaderPosition() - b.WriterPosition());
    if (seen.size() == 10) checked = true;
  };
  ASSERT_TRUE(owner.Run(0, 4000));
  EXPECT_TRUE(owner.inOrder);
  ASSERT_EQ(seen.size(), 10u);
  for (const auto& [shown, stored] : seen) EXPECT_EQ(shown, stored);
  EXPECT_EQ(seen.front().second, kReaderStopsAt);
}

TEST(TBufferRanges, StartsAgainAfterAStop) {
  Owner owner(160, 16);
  ASSERT_TRUE(owner.Run(0, 500));
  owner.written.clear();
  owner.stops = 0;
  ASSERT_TRUE(owner.Run(1000, 1333));
  EXPECT_EQ(owner.stops, 1);
  EXPECT_TRUE(owner.inOrder);
  EXPECT_EQ(owner.written.size(), 333u);
}

TEST(TBufferFailures, ReaderOrWriterStoppingEarlyAborts) {
  for (int variant = 0; variant < 4; ++variant) {
    const bool inReader = variant % 2 == 0;
    const bool throws = variant >= 2;
    SCOPED_TRACE(testing::Message() << (inReader ? "reader" : "writer") << (throws ? " throws" : " stops"));
    Owner owner(160, 16);
    auto stopAt = [throws](int32_t sector, int32_t&, bool& final) {
      if (sector < 800) return;
      if (throws) throw std::runtime_error("Stream read error");
      final = true;
    };
    (inReader ? owner.readHook : owner.writeHook) = stopAt;
    ASSERT_TRUE(owner.Run(0, 5000));
    EXPECT_EQ(owner.stops, 1);
    EXPECT_TRUE(owner.stopAborted);
    EXPECT_TRUE(owner.buffer.Aborted());
    EXPECT_TRUE(owner.inOrder);
    EXPECT_LT(owner.written.size(), 5000u);
    EXPECT_EQ(owner.writerStops, 1);
  }
}

TEST(TBufferFailures, ShortLastBlockIsNotASuccess) {
  Owner owner(160, 16);
  owner.writeHook = [](int32_t, int32_t& count, bool& final) {
    if (final) count -= 1;
  };
  ASSERT_TRUE(owner.Run(0, 100));
  EXPECT_TRUE(owner.stopAborted);
  EXPECT_EQ(owner.written.size(), 99u);
}

TEST(TBufferFailures, CancelInTheMiddleEndsBothThreads) {
  Owner owner(160, 16);
  std::atomic<bool> writing{false}, released{false}, releasedInTime{false};
  owner.writeHook = [&](int32_t sector, int32_t&, bool&) {
    if (sector < 320) return;
    writing = true;
    // A drive command in progress, which ends within its time-out: the owner's thread
    // is not held while it runs.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!released && std::chrono::steady_clock::now() < until) std::this_thread::yield();
    releasedInTime = released.load();
  };
  owner.buffer.SetSectorIndexMin(0);
  owner.buffer.SetSectorIndexMax(100000);
  ASSERT_TRUE(owner.buffer.Start(true));
  while (!writing) std::this_thread::yield();
  owner.buffer.AbortBuffer();
  released = true;
  EXPECT_TRUE(owner.buffer.Aborted());
  EXPECT_TRUE(owner.buffer.Buffering());  // until the end arrives on the owner's thread
  owner.buffer.AbortBuffer();             // a second call does nothing
  ASSERT_TRUE(owner.poster.RunUntil([&] { return owner.stops > 0; }));
  EXPECT_TRUE(releasedInTime);
  EXPECT_EQ(owner.stops, 1);
  EXPECT_TRUE(owner.stopAborted);
  EXPECT_FALSE(owner.buffer.Buffering());
  EXPECT_TRUE(owner.inOrder);
  EXPECT_EQ(owner.poster.Pending(), 0u);
}

TEST(TBufferFailures, AbortBeforeThePrefillStillPostsTheEnd) {
  Owner owner(1600, 16);
  std::atomic<bool> reading{false};
  owner.readHook = [&](int32_t sector, int32_t&, bool&) {
    if (sector < 64) return;
    reading = true;
    while (!owner.buffer.Aborted()) std::this_thread::yield();
  };
  owner.buffer.SetSectorIndexMin(0);
  owner.buffer.SetSectorIndexMax(100000);
  ASSERT_TRUE(owner.buffer.Start(true));
  while (!reading) std::this_thread::yield();
  owner.buffer.AbortBuffer();
  ASSERT_TRUE(owner.poster.RunUntil([&] { return owner.stops > 0; }));
  EXPECT_TRUE(owner.stopAborted);
  EXPECT_EQ(owner.writerCalls, 0);
  EXPECT_EQ(owner.writerStarts, 0);
}

TEST(TBufferStress, RandomDelaysOnBothSides) {
  Owner owner(64, 8);
  std::mutex rngLock;
  std::mt19937 rng(12345);
  auto pause = [&](int32_t, int32_t& count, bool& final) {
    int spins = 0;
    {
      std::lock_guard guard(rngLock);
      spins = static_cast<int>(rng() % 200);
      // Callbacks may take fewer sectors; on the last block that would stop the run short.
      if (rng() % 7 == 0 && !final) count = std::max(1, count / 2);
    }
    for (int i = 0; i < spins; ++i) std::this_thread::yield();
  };
  owner.readHook = pause;
  owner.writeHook = pause;
  ASSERT_TRUE(owner.Run(11, 11 + 6000));
  EXPECT_FALSE(owner.stopAborted);
  EXPECT_TRUE(owner.inOrder);
  EXPECT_EQ(owner.written.size(), 6000u);
  EXPECT_LE(owner.maxOccupation, 64);
}

TEST(TBufferProperties, SizesAndSetters) {
  QueuePoster poster;
  TBuffer engine(poster, 2048, 1600, 16);
  EXPECT_EQ(engine.MemorySize(), 3309584);
  TBuffer b(poster, 2048, 100, 16);
  b.SetBlockSize(0);
  EXPECT_EQ(b.BlockSize(), 1);
  b.SetBlockSize(16);
  EXPECT_EQ(b.BufferSize(), 112);
  b.SetBufferSize(1601);
  EXPECT_EQ(b.BufferSize(), 1616);
  b.SetSectorIndexMax(10);
  b.SetSectorIndexMin(20);
  EXPECT_EQ(b.SectorIndexMax(), 20);
  EXPECT_EQ(b.ReaderPosition(), 20);
  EXPECT_EQ(b.TotalSectors(), 0);
  b.AbortBuffer();  // idle: nothing happens
  EXPECT_FALSE(b.Aborted());
}

TEST(TBufferProperties, SettersWhileBufferingChangeNothing) {
  Owner owner(160, 16);
  std::atomic<bool> release{false}, inside{false};
  owner.writeHook = [&](int32_t, int32_t&, bool&) {
    inside = true;
    while (!release) std::this_thread::yield();
  };
  owner.buffer.SetSectorIndexMin(0);
  owner.buffer.SetSectorIndexMax(400);
  ASSERT_TRUE(owner.buffer.Start(true));
  while (!inside) std::this_thread::yield();
  owner.buffer.SetMaxSectorSize(2048);
  owner.buffer.SetBufferSize(1600);
  owner.buffer.SetBlockSize(32);
  owner.buffer.SetSectorIndexMin(50);
  EXPECT_FALSE(owner.buffer.Start(true));
  EXPECT_EQ(owner.buffer.MaxSectorSize(), Owner::kSector);
  EXPECT_EQ(owner.buffer.BufferSize(), 160);
  EXPECT_EQ(owner.buffer.BlockSize(), 16);
  EXPECT_EQ(owner.buffer.SectorIndexMin(), 0);
  release = true;
  ASSERT_TRUE(owner.poster.RunUntil([&] { return owner.stops > 0; }));
  EXPECT_EQ(owner.written.size(), 400u);
  EXPECT_TRUE(owner.inOrder);
}

TEST(TBufferEvents, RaisedWhenTheWriterReachesTheirSector) {
  Owner owner(160, 16);
  std::vector<std::pair<int32_t, int32_t>> raised;  // event sector, writer position then
  owner.buffer.OnStart = [&](TBuffer& b, int32_t, int32_t) {
    b.PushEvent(0, 1, 0, 0, 0, 0);
    b.PushEvent(40, 2, 7, 0, 0, 0);
  };
  owner.buffer.OnBufferEvent = [&](void*, int32_t sector, int32_t, int32_t, int32_t, int32_t, int32_t) {
    raised.emplace_back(sector, owner.buffer.WriterPosition());
  };
  ASSERT_TRUE(owner.Run(0, 100));
  ASSERT_EQ(raised.size(), 2u);
  EXPECT_EQ(raised[0], std::make_pair(0, 0));
  EXPECT_EQ(raised[1], std::make_pair(40, 32));  // raised before the block 32..47 is written
}

TEST(TBufferReports, DeliveredOnTheOwnersThread) {
  QueuePoster poster;
  TBuffer b(poster, 2048, 16, 16);
  std::string got;
  b.OnReport = [&](TBuffer&, const std::string& text) { got = text; };
  std::thread([&] { b.SendReportInMainThread("drive buffer low"); }).join();
  EXPECT_TRUE(got.empty());
  ASSERT_TRUE(poster.RunUntil([&] { return !got.empty(); }));
  EXPECT_EQ(got, "drive buffer low");
}

}  // namespace
