// A 23.976 fps MPEG-2 stream made by ffmpeg, its pictures rewritten by the pulldown,
// read back by ffprobe: the field order and the group time codes of 29.97 fps.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/timecode.h>
}

#include "media/pulldown/Pulldown.h"
#include "tests/support/RunTool.h"
#include "tests/support/TestEnvironment.h"

namespace {

using fenwix::test::RunTool;

// 62 s of 24000/1001 film in groups of 12 with B pictures: past the first minute of
// 29.97 frames, where drop-frame time codes first skip.
// ffmpeg -f lavfi -i testsrc=size=64x48:rate=24000/1001:duration=62 -c:v mpeg2video -bf 2 -g 12 -f mpeg2video
const std::filesystem::path& FilmStream() {
  static const std::filesystem::path file = [] {
    auto out = fenwix::test::MakeTempDir("pulldown") / "film.m2v";
    const auto r =
        RunTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=64x48:rate=24000/1001:duration=62",
                 "-c:v", "mpeg2video", "-bf", "2", "-g", "12", "-f", "mpeg2video", out.string()});
    EXPECT_EQ(r.code, 0) << r.err;
    return out;
  }();
  return file;
}

// The stream's packets (one picture each, as FFmpeg's parser splits them) rewritten.
std::filesystem::path Rewrite(const std::filesystem::path& in, TPulldown& pulldown, int& rewritten) {
  AVFormatContext* ctx = nullptr;
  EXPECT_EQ(avformat_open_input(&ctx, in.c_str(), nullptr, nullptr), 0);
  auto out = in.parent_path() / "pulled.m2v";
  std::ofstream file(out, std::ios::binary);
  AVPacket* packet = av_packet_alloc();
  rewritten = 0;
  while (ctx && av_read_frame(ctx, packet) >= 0) {
    av_packet_make_writable(packet);
    rewritten += pulldown.ApplyPulldown(*packet);
    file.write(reinterpret_cast<const char*>(packet->data), packet->size);
    av_packet_unref(packet);
  }
  av_packet_free(&packet);
  avformat_close_input(&ctx);
  return out;
}

QJsonObject Probe(const std::filesystem::path& file, const char* entries, const char* show) {
  const auto r = RunTool({"ffprobe", "-v", "error", show, "-show_entries", entries, "-of", "json", file.string()});
  EXPECT_EQ(r.code, 0) << r.err;
  return QJsonDocument::fromJson(QByteArray::fromStdString(r.out)).object();
}

TEST(PulldownFfmpeg, FilmPlaysAt2997WithDropFrameTimeCodes) {
  TPulldown pulldown(30000.0 / 1001, 24000.0 / 1001);
  ASSERT_TRUE(pulldown.init(true));
  int rewritten = 0;
  const auto pulled = Rewrite(FilmStream(), pulldown, rewritten);

  // FFmpeg times the pictures in fields of 29.97 fps frames.
  const QJsonObject stream = Probe(pulled, "stream=r_frame_rate", "-show_streams");
  EXPECT_EQ(stream["streams"].toArray().at(0)["r_frame_rate"].toString(), "60000/1001");

  const QJsonArray frames =
      Probe(pulled, "frame=pkt_pos,pict_type,pkt_duration_time,top_field_first,repeat_pict:frame_side_data=timecode",
            "-show_frames")["frames"]
          .toArray();
  ASSERT_GT(frames.size(), 1440);
  EXPECT_EQ(rewritten, frames.size());

  // Display order: 3:2 cadence, and the fields shown alternate top and bottom
  // throughout, as an interlaced 29.97 display needs.
  bool next_top = true;
  int64_t fields = 0;
  for (int i = 0; i < frames.size(); ++i) {
    const QJsonObject f = frames[i].toObject();
    const int repeat = f["repeat_pict"].toInt(), tff = f["top_field_first"].toInt();
    ASSERT_EQ(repeat, i % 2 == 0 ? 1 : 0) << i;
    ASSERT_EQ(tff, i % 4 == 0 || i % 4 == 3 ? 1 : 0) << i;
    ASSERT_EQ(tff == 1, next_top) << i;
    next_top = (tff == 1) != (repeat == 1);  // a repeated first field is also the last one
    if (i + 1 < frames.size()) {
      const double field_times = f["pkt_duration_time"].toString().toDouble() * 60000 / 1001;
      ASSERT_NEAR(field_times, 2 + repeat, 0.01) << i;
    }
    fields += 2 + repeat;
  }
  EXPECT_EQ(fields, (frames.size() * 5 + 1) / 2);

  // A group's time code counts the frames of the pictures decoded before it (decode
  // order is packet order), as libavutil writes SMPTE drop-frame codes. FFmpeg hands
  // the code out with whichever picture leaves the decoder then, so the codes are
  // matched to the groups' I pictures by their order.
  std::vector<std::string> codes;
  for (const auto& f : frames)
    for (const auto& sd : f.toObject()["side_data_list"].toArray())
      if (const QString tc = sd.toObject()["timecode"].toString(); !tc.isEmpty()) codes.push_back(tc.toStdString());
  std::vector<QJsonObject> decode;
  for (const auto& f : frames) decode.push_back(f.toObject());
  std::stable_sort(decode.begin(), decode.end(), [](const QJsonObject& a, const QJsonObject& b) {
    return a["pkt_pos"].toString().toLongLong() < b["pkt_pos"].toString().toLongLong();
  });
  AVTimecode smpte{};
  ASSERT_EQ(av_timecode_init(&smpte, {30000, 1001}, AV_TIMECODE_FLAG_DROPFRAME, 0, nullptr), 0);
  size_t groups = 0;
  bool skipped = false;
  fields = 0;
  for (const QJsonObject& f : decode) {
    if (f["pict_type"].toString() == "I") {
      char expected[AV_TIMECODE_STR_SIZE];
      av_timecode_make_string(&smpte, expected, static_cast<int>(fields / 2));
      ASSERT_LT(groups, codes.size());
      EXPECT_EQ(codes[groups], expected) << "after " << fields << " fields";
      skipped |= fields / 2 >= 1800;
      ++groups;
    }
    fields += 2 + f["repeat_pict"].toInt();
  }
  EXPECT_EQ(groups, codes.size());
  EXPECT_GT(groups, 120u);
  EXPECT_TRUE(skipped) << "no group past the first minute, where two frame numbers are skipped";
}

}  // namespace
