// The text readers against FFmpeg's subrip, ass and microdvd demuxers on the same files:
// the same event starts and durations, but for our two rules (a SubRip entry that lasts
// far longer than its text is shortened; a second entry of one start is dropped), and
// Comment lines, which neither side shows.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>

#include "subtitles/subtitlefile/SubtitleCollection.h"
#include "subtitles/subtitlefile/SubtitleFileClasses.h"
#include "subtitles/subtitlefile/SubtitleFrameList.h"
#include "tests/support/RunTool.h"

namespace {

using Events = std::vector<std::pair<int64_t, int64_t>>;  // start, duration in ms

struct Fixture {
  QTemporaryDir dir;
  QString srt, ass, sub;
  Fixture() {
    RegisterSubtitleFileClasses();
    srt = Write("x.srt",
                "1\r\n00:00:01,000 --> 00:00:04,000\r\nHello\r\n\r\n"
                "2\r\n00:00:05,250 --> 00:00:07,500\r\nTwo\r\nlines\r\n\r\n"
                "3\r\n00:00:05,250 --> 00:00:06,000\r\nsame start\r\n\r\n"
                "4\r\n00:00:10,000 --> 00:00:40,000\r\nlong\r\n\r\n"
                "5\r\n01:01:02,040 --> 01:01:03,000\r\nlast one\r\n");
    ass = dir.filePath("x.ass");
    const auto r = fenwix::test::RunTool({"ffmpeg", "-v", "error", "-y", "-i", srt.toStdString(), ass.toStdString()});
    EXPECT_EQ(r.code, 0) << r.err;
    QFile f(ass);
    EXPECT_TRUE(f.open(QIODevice::Append));
    f.write("Comment: 0,0:00:20.00,0:00:21.00,Default,,0,0,0,,hidden\n");
    f.close();
    sub = Write("x.sub", "{1}{1}25\n{25}{50}a|b\n{100}{130}c\n{200}{260}d\n");
  }
  QString Write(const char* name, const QByteArray& bytes) {
    QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
  }
};

Fixture& Files() {
  static Fixture fixture;
  return fixture;
}

// pts_time and duration_time of every packet, in milliseconds.
Events Ffprobe(const QString& file) {
  const auto r = fenwix::test::RunTool({"ffprobe", "-v", "error", "-show_packets", "-of", "compact=p=0",
                                        "-show_entries", "packet=pts_time,duration_time", file.toStdString()});
  EXPECT_EQ(r.code, 0) << r.err;
  Events events;
  for (const QString& line : QString::fromStdString(r.out).split('\n', Qt::SkipEmptyParts)) {
    double pts = 0, duration = 0;
    for (const QString& field : line.split('|')) {
      const QStringList kv = field.split('=');
      if (kv.size() != 2) continue;
      if (kv[0] == "pts_time") pts = kv[1].toDouble();
      if (kv[0] == "duration_time") duration = kv[1].toDouble();
    }
    events.emplace_back(std::llround(pts * 1000), std::llround(duration * 1000));
  }
  return events;
}

Events Ours(const QString& file) {
  TSubtitleFrameList list;
  auto reader = TSubtitleCollection::Get_Instance(file, "", nullptr, &list, 0);
  EXPECT_NE(reader, nullptr) << file.toStdString();
  list.Init();
  Events events;
  for (int i = 0; i < list.Count(); ++i) events.emplace_back(list.Items(i)->FromMs, list.Items(i)->DurationMs);
  return events;
}

}  // namespace

TEST(ReadersAsFfprobe, SubRipEventsWithOurTwoRules) {
  Events expected = Ffprobe(Files().srt);
  ASSERT_EQ(expected.size(), 5u);
  expected.erase(expected.begin() + 2);      // same start as the entry before
  expected[2].second = (4 + 2) * 150 + 800;  // 30 s for "long" and the line break of the empty line
  EXPECT_EQ(Ours(Files().srt), expected);
}

TEST(ReadersAsFfprobe, SubStationEventsMadeByFfmpeg) {
  // ffmpeg writes the dropped entry too: each SubStation event is its own.
  Events expected = Ffprobe(Files().ass);
  ASSERT_EQ(expected.size(), 5u);
  const Events ours = Ours(Files().ass);
  ASSERT_EQ(ours.size(), 4u);
  expected.erase(expected.begin() + 2);  // one style: the second event of 5.25 s is dropped
  EXPECT_EQ(ours, expected);
}

TEST(ReadersAsFfprobe, FrameNumberedEvents) { EXPECT_EQ(Ours(Files().sub), Ffprobe(Files().sub)); }
