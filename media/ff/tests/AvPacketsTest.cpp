#include <gtest/gtest.h>

#include <cstring>

#include "media/ff/AvLibraries.h"
#include "media/ff/AvOwners.h"
#include "media/ff/AvPackets.h"
#include "media/ff/AvSubtitle.h"

namespace {

class AvPacketsTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(LoadAvLibraries(false)) << AvLoadError().toStdString(); }

  // A packet owning n bytes 0, 1, 2, ... that our code allocated, as an own demuxer makes it.
  static TAvPacketPtr OwnPacket(int n) {
    auto* data = static_cast<uint8_t*>(av_mallocz(static_cast<size_t>(n) + AV_INPUT_BUFFER_PADDING_SIZE));
    for (int i = 0; i < n; ++i) data[i] = static_cast<uint8_t>(i);
    TAvPacketPtr p = MakeAvPacket();
    EXPECT_TRUE(AdoptAvPacketData(p.get(), data, n));
    return p;
  }
};

TEST_F(AvPacketsTest, InitResetsTimesAndKeepsTheData) {
  TAvPacketPtr p = OwnPacket(8);
  p->pts = p->dts = 5;
  p->pos = 7;
  p->duration = 3;
  p->flags = AV_PKT_FLAG_KEY;
  p->stream_index = 2;
  uint8_t* data = p->data;
  EXPECT_EQ(InitAvPacket(p.get()), p.get());
  EXPECT_EQ(p->pts, AV_NOPTS_VALUE);
  EXPECT_EQ(p->dts, AV_NOPTS_VALUE);
  EXPECT_EQ(p->pos, -1);
  EXPECT_EQ(p->duration, 0);
  EXPECT_EQ(p->flags, 0);
  EXPECT_EQ(p->stream_index, 0);
  EXPECT_EQ(p->data, data);
  EXPECT_EQ(p->size, 8);
  EXPECT_NE(p->buf, nullptr);  // still owns its data: released with the packet
  EXPECT_EQ(InitAvPacket(nullptr), nullptr);

  TPtsStamp stamp{9, 9};
  InitPtsStamp(stamp);
  EXPECT_EQ(stamp.value, 0);
  EXPECT_EQ(stamp.pts, AV_NOPTS_VALUE);
}

// Leaks here show under the sanitizer build: each freed packet releases its buffer and side data.
TEST_F(AvPacketsTest, FreeReleasesDataAndSideData) {
  TAvPacketPtr own = OwnPacket(16);
  ASSERT_NE(av_packet_new_side_data(own.get(), AV_PKT_DATA_SKIP_SAMPLES, 10), nullptr);
  TAvPacketPtr ffmpeg = MakeAvPacket();
  ASSERT_EQ(av_packet_ref(ffmpeg.get(), own.get()), 0);  // shares own's buffer
  FreeAvPacket(own.get());
  EXPECT_EQ(own->data, nullptr);
  EXPECT_EQ(own->size, 0);
  EXPECT_EQ(own->buf, nullptr);
  EXPECT_EQ(own->side_data_elems, 0);
  EXPECT_EQ(ffmpeg->data[15], 15);  // the other reference keeps the bytes alive
  FreeAvPacket(ffmpeg.get());
  FreeAvPacket(nullptr);
  // Adopting into a packet that holds data releases the old data first.
  TAvPacketPtr again = OwnPacket(4);
  auto* data = static_cast<uint8_t*>(av_mallocz(2 + AV_INPUT_BUFFER_PADDING_SIZE));
  ASSERT_TRUE(AdoptAvPacketData(again.get(), data, 2));
  EXPECT_EQ(again->size, 2);
  EXPECT_FALSE(AdoptAvPacketData(again.get(), static_cast<uint8_t*>(av_malloc(1)), -1));
  EXPECT_EQ(again->data, nullptr);
}

TEST_F(AvPacketsTest, ConsumeNeverPassesTheEnd) {
  const struct {
    int size, n;
    bool remains;
    int left;
  } rows[] = {
      {10, 3, true, 7},   {10, 10, false, 0}, {10, 0, true, 10},
      {10, -4, true, 10}, {10, 25, false, 0},  // more than is left: the rest, never past the buffer
      {0, 1, false, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << row.size << " less " << row.n);
    TAvPacketPtr p = OwnPacket(row.size);
    const uint8_t* start = p->data;
    EXPECT_EQ(ConsumeAvPacketBytes(p.get(), row.n), row.remains);
    EXPECT_EQ(p->size, row.left);
    EXPECT_EQ(p->data, start + (row.size - row.left));
  }
}

TEST_F(AvPacketsTest, SubtitleRects) {
  TAVSubtitle sub;
  std::memset(&sub, 0xAB, sizeof sub);
  ClearAvSubtitle(sub);
  EXPECT_EQ(sub.num_rects, 0u);
  EXPECT_EQ(sub.rects, nullptr);
  EXPECT_FALSE(sub.ForceDisplay);

  EXPECT_TRUE(AllocAvSubtitleRects(sub, 0));
  EXPECT_EQ(sub.rects, nullptr);
  EXPECT_TRUE(AvSubtitleIsEmpty(&sub));
  FreeAvSubtitle(sub);
  EXPECT_EQ(sub.num_rects, 0u);
  EXPECT_TRUE(AvSubtitleIsEmpty(nullptr));

  ASSERT_TRUE(AllocAvSubtitleRects(sub, 3));
  ASSERT_EQ(sub.num_rects, 3u);
  EXPECT_EQ(sub.rects[2]->w, 0);
  EXPECT_TRUE(AvSubtitleIsEmpty(&sub));
  TAVSubtitleRect& r = *sub.rects[1];
  r.w = 4;
  r.h = 2;
  r.pict.linesize[0] = 4;
  EXPECT_TRUE(AvSubtitleIsEmpty(&sub));  // no plane yet
  r.pict.data[0] = static_cast<uint8_t*>(av_mallocz(8));
  r.pict.data[1] = static_cast<uint8_t*>(av_mallocz(1024));
  r.text = av_strdup("text");
  EXPECT_FALSE(AvSubtitleIsEmpty(&sub));
  r.h = 0;
  EXPECT_TRUE(AvSubtitleIsEmpty(&sub));
  FreeAvSubtitle(sub);  // the sanitizer build reports anything left behind
  EXPECT_EQ(sub.num_rects, 0u);
  EXPECT_EQ(sub.rects, nullptr);
}

}  // namespace
