// The store of the lines a log dropped: chunks come back whole, in either order, and a
// line limit lets only lines beyond the newest limit go.
#include <gtest/gtest.h>

#include "foundation/log/LogArchive.h"

namespace {

QStringList Chunk(int first, int count) {
  QStringList lines;
  for (int i = first; i < first + count; ++i) lines << QString("line %1").arg(i);
  return lines;
}

TEST(LogArchive, ChunksComeBackInEitherOrderEachKeepingItsOwn) {
  TLogArchive archive;
  EXPECT_EQ(archive.Arranged(true), QStringList());
  // A line holding line breaks and text that is not Latin-1 stay one line each.
  const QStringList odd{"two\r\nparts", QString::fromUtf8("\xC3\xA9t\xC3\xA9 \xE2\x82\xAC"), ""};
  ASSERT_TRUE(archive.Append(Chunk(0, 3), 0));
  ASSERT_TRUE(archive.Append(odd, 0));
  ASSERT_TRUE(archive.Append({}, 0));
  ASSERT_TRUE(archive.Append(Chunk(3, 2), 0));
  EXPECT_EQ(archive.Lines(), 8);
  EXPECT_EQ(archive.Arranged(false), Chunk(0, 3) + odd + Chunk(3, 2));
  EXPECT_EQ(archive.Arranged(true), Chunk(3, 2) + odd + Chunk(0, 3));
}

TEST(LogArchive, LimitKeepsAtLeastTheNewestLines) {
  struct Case {
    int chunk, chunks, limit;
  };
  for (const Case c : {Case{10, 50, 25}, Case{7, 40, 7}, Case{10, 30, 1000}, Case{3, 100, 1}}) {
    SCOPED_TRACE(testing::Message() << c.chunk << " x " << c.chunks << ", limit " << c.limit);
    TLogArchive archive;
    for (int i = 0; i < c.chunks; ++i) {
      ASSERT_TRUE(archive.Append(Chunk(i * c.chunk, c.chunk), c.limit));
      const int total = (i + 1) * c.chunk;
      const auto lines = archive.Arranged(false);
      ASSERT_TRUE(lines.has_value());
      ASSERT_EQ(lines->size(), archive.Lines());
      // Whatever was let go, the newest lines are all there and in order.
      ASSERT_GE(archive.Lines(), std::min(total, c.limit));
      EXPECT_EQ(*lines, Chunk(total - int(archive.Lines()), int(archive.Lines())));
    }
    // The store stays bounded: what goes is dropped once as much can go as stays.
    EXPECT_LE(archive.Lines(), 2 * (c.limit + c.chunk));
  }
}

}  // namespace
