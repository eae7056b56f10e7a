// The DVD case: MPEG-2 video with MP2 and AC-3 audio in an MPEG-2 program stream,
// pictures from the built-in pattern, read back by ffprobe.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include "mediaio/encode/AvEncoderBase.h"
#include "mediaio/encode/tests/EncodeTestSupport.h"
#include "media/ff/AvLibraries.h"
#include "tests/support/QtPath.h"
#include "tests/support/RunTool.h"
#include "tests/support/TestEnvironment.h"

namespace fs = std::filesystem;
using namespace fenwix::test;

TEST(ProgramStreamTest, VideoMp2AndAc3StreamsAreMuxedIntoADvdProgramStream) {
  ASSERT_TRUE(LoadAvLibraries(false)) << AvLoadError().toStdString();
  const fs::path out = MakeTempDir("ps") / "title.vob";
  TAvEncoderBase encoder;
  encoder.Setfile_name(Q(out));
  // The format is set by name here, so the muxer does not depend on what the ".vob" extension
  // would pick.
  ASSERT_TRUE(encoder.SetOutputFormat(QStringLiteral("dvd")));
  // The order of adding fixes the indexes used below: video is 0, MP2 is 1 and AC-3 is 2.
  TFFmpegOutputStream* video = encoder.streams().Add();
  video->Setcodec_id(QStringLiteral("CODEC_ID_MPEG2VIDEO"));
  video->Setoptions({"video_size=720x576", "time_base=1/25", "b=5000000", "g=12", "bf=2"});
  AddAudioStream(encoder, QStringLiteral("CODEC_ID_MP2"), {"ar=48000", "ac=2", "ab=192000", "sample_fmt=s16"});
  AddAudioStream(encoder, QStringLiteral("CODEC_ID_AC3"), {"ar=48000", "ac=2", "ab=192000", "sample_fmt=s16"});
  encoder.Setduration(2);
  // Each audio stream has its own source, so the samples one stream consumes do not advance the
  // other. Each source holds 2 s at 48000 Hz, which is 96000 samples per channel.
  TPcmSource mp2_source(48000, 2, 2), ac3_source(48000, 2, 2);
  const TV3EncAudioEvent mp2 = mp2_source.Handler(), ac3 = ac3_source.Handler();
  // Audio and video are asked for in time order, one frame at a time.
  double last_pts = 0;
  bool in_order = true;
  encoder.OnAudio = [&](TAvEncoderBase* e, Tchapter* c, TFFmpegOutputStream* s, uint8_t* b, int& size, bool& have) {
    // Only the audio requests pass through here. Equal times are in order, and 1e-9 absorbs
    // floating-point rounding between the two streams' clocks.
    in_order = in_order && s->current_pts() + 1e-9 >= last_pts;
    last_pts = s->current_pts();
    (s->Index() == 1 ? mp2 : ac3)(e, c, s, b, size, have);
  };
  ASSERT_TRUE(encoder.encode());
  EXPECT_TRUE(in_order);
  EXPECT_EQ(video->stream_id(), 0);
  // The ids count within a media type: the third item of the collection is audio number 1, while
  // the video has its own number 0.
  EXPECT_EQ(encoder.streams().Items(2)->stream_id(), 1) << "the second audio stream";

  // Without -count_frames ffprobe would not fill nb_read_frames, which the checks below read.
  const auto r = RunTool(
      {"ffprobe", "-v", "error", "-count_frames", "-show_streams", "-show_format", "-of", "json", out.string()});
  ASSERT_EQ(r.code, 0) << r.err;
  const QJsonObject probe = QJsonDocument::fromJson(QByteArray::fromStdString(r.out)).object();
  EXPECT_EQ(probe[u"format"][u"format_name"].toString(), QStringLiteral("mpeg"));
  const QJsonArray streams = probe[u"streams"].toArray();
  // The DVD muxer's navigation packs come first, then the streams in the encoder's order.
  ASSERT_EQ(streams.size(), 4);
  const struct {
    const char* codec;
    // Ids as ffprobe prints them. Video and MP2 have their own MPEG stream ids, while AC-3 travels
    // inside private stream 1 and shows its substream number, 0x80.
    const char* id;
  } expected[] = {{"dvd_nav_packet", "0x1bf"}, {"mpeg2video", "0x1e0"}, {"mp2", "0x1c0"}, {"ac3", "0x80"}};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const QJsonObject s = streams[i].toObject();
    EXPECT_EQ(s[u"codec_name"].toString(), QString::fromLatin1(expected[i].codec));
    EXPECT_EQ(s[u"id"].toString(), QString::fromLatin1(expected[i].id));
  }
  EXPECT_EQ(streams[1][u"width"].toInt(), 720);
  EXPECT_EQ(streams[1][u"height"].toInt(), 576);
  EXPECT_EQ(streams[1][u"r_frame_rate"].toString(), QStringLiteral("25/1"));
  // 2 s at 25 pictures per second; a picture lost when the encoder is flushed at the end would
  // show here.
  EXPECT_EQ(streams[1][u"nb_read_frames"].toString().toInt(), 50);
  for (int i = 2; i < 4; ++i) {
    SCOPED_TRACE(i);
    // Samples per channel in one frame: 1152 for MP2, 1536 for AC-3.
    const double frame_samples = i == 2 ? 1152 : 1536;
    EXPECT_EQ(streams[i][u"sample_rate"].toString().toInt(), 48000);
    EXPECT_EQ(streams[i][u"channels"].toInt(), 2);
    // The sound rarely fills a whole number of frames, so one frame of slack is allowed. MP2 needs
    // 96000 / 1152 = 83.3 frames, so 83 or 84 pass; AC-3 needs 62.5, so 62 or 63 pass.
    EXPECT_NEAR(streams[i][u"nb_read_frames"].toString().toDouble() * frame_samples, 96000, frame_samples);
  }
  EXPECT_NEAR(probe[u"format"][u"duration"].toString().toDouble(), 2.0, 0.1);

  // AC-3 takes planar float: the samples went through the conversion.
  EXPECT_GT(DelayedSnrDb(mp2_source.samples, FfmpegS16(out, 0), 2, 2048), 25);
  // FfmpegS16 counts audio streams only, so AC-3 is 1 here although its index in the encoder is 2.
  // Comparing each stream with its own source also catches swapped audio.
  EXPECT_GT(DelayedSnrDb(ac3_source.samples, FfmpegS16(out, 1), 2, 2048), 40);
}
