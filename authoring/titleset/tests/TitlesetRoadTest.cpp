// The title-set road: two media files made by ffmpeg, opened through FFmpeg into a title
// set, mapped to DVD output streams, encoded by the encoder into an MPEG-2 program
// stream with those streams, read back by ffprobe, authored by dvdauthor and listed by
// lsdvd.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <cstring>
#include <numbers>

#include "foundation/streams/FileCluster.h"
#include "mediaio/encode/AvEncoderBase.h"
#include "media/ff/CodecIds.h"
#include "mediaio/input/AvInputFile.h"
#include "media/registry/AvRegistry.h"
#include "authoring/titleset/InputTitlesets.h"
#include "tests/support/RunTool.h"
#include "tests/support/TestEnvironment.h"

namespace fs = std::filesystem;
using fenwix::test::RunTool;

namespace {

// 2 s of PAL video with two stereo AC-3 tracks:
// ffmpeg -f lavfi -i testsrc=size=720x576:rate=25:duration=2 -f lavfi -i sine=440 -f lavfi -i sine=880
//        -map 0 -map 1 -map 2 -c:v mpeg2video -c:a ac3 -b:a 192k -ac 2 -ar 48000 <name>.mkv
fs::path Fixture(const std::string& name) {
  static const fs::path dir = fenwix::test::MakeTempDir("road");
  fs::path out = dir / (name + ".mkv");
  if (fs::exists(out)) return out;
  const auto r = RunTool({"ffmpeg", "-v",    "error",     "-y",
                          "-f",     "lavfi", "-i",        "testsrc=size=720x576:rate=25:duration=2",
                          "-f",     "lavfi", "-i",        "sine=frequency=440:sample_rate=48000:duration=2",
                          "-f",     "lavfi", "-i",        "sine=frequency=880:sample_rate=48000:duration=2",
                          "-map",   "0",     "-map",      "1",
                          "-map",   "2",     "-c:v",      "mpeg2video",
                          "-c:a",   "ac3",   "-b:a",      "192k",
                          "-ac",    "2",     out.string()});
  EXPECT_EQ(r.code, 0) << r.err;
  return out;
}

QJsonObject Probe(const fs::path& file) {
  const auto r = RunTool({"ffprobe", "-v", "error", "-show_streams", "-show_format", "-of", "json", file.string()});
  EXPECT_EQ(r.code, 0) << r.err;
  return QJsonDocument::fromJson(QByteArray::fromStdString(r.out)).object();
}

// The encoder's streams as the title set's outputs describe them, in their order.
void AddOutputStreams(TAvEncoderBase& encoder, const Tinput_titleset& t) {
  for (AVMediaType type : {AVMEDIA_TYPE_VIDEO, AVMEDIA_TYPE_AUDIO}) {
    const Tbase_output_streams& list = *t.output().streams_of(type);
    for (int i = 0; i < list.Count(); ++i) {
      const Tbase_output_stream* o = list.Items(i);
      QString codec;
      ASSERT_TRUE(CodecIdToName(o->st_codec_id(), codec));
      TFFmpegOutputStream* s = encoder.streams().Add();
      s->Setcodec_type(type);
      s->Setcodec_id(QStringLiteral("CODEC_ID_") + codec);
      if (type == AVMEDIA_TYPE_VIDEO)
        s->Setoptions({QStringLiteral("video_size=%1x%2").arg(t.Width()).arg(t.Height()), "time_base=1/25", "b=4000000",
                       "g=12", "bf=2"});
      else
        s->Setoptions({"ar=48000", QStringLiteral("ac=%1").arg(o->channels()),
                       QStringLiteral("ab=%1").arg(o->bit_rate()), "sample_fmt=s16"});
    }
  }
}

TEST(TitlesetRoad, TwoFilesMappedEncodedAuthoredAndListed) {
  ASSERT_TRUE(ApplyAvRegistrations(true, false));
  Tinput_titlesets project(nullptr, [](TCollection& c) {
    return std::make_unique<Tinput_titleset>(
        &c, [](TCollection& files) { return std::make_unique<TAv_input_file>(&files); });
  });
  project.Setdefault_audio_language("eng");
  Tinput_titleset& t = *project.Add();
  t.SetPal(true);
  t.Setoutput_resolution(ORM_FULL_D1);
  for (uint16_t pos = 0; pos < 2; ++pos) {
    auto* file = static_cast<TAv_input_file*>(t.FileSet().Add());
    TFileCluster cluster;
    cluster.AddFileAtom(QString::fromStdString(Fixture(pos ? "second" : "first").string()));
    file->SetFile_Cluster(cluster);
    ASSERT_TRUE(file->open()) << pos;
    file->SetQueue_Pos(pos);
    ASSERT_EQ(file->streams().Count(), 3);
  }
  ASSERT_TRUE(t.FileSet().map_dvd_output(false));
  // Video 192; each file's first audio track in 128, its second in 129.
  std::vector<int> numbers;
  std::vector<TBase_stream*> all;
  t.FileSet().list_all_streams(all);
  numbers.reserve(all.size());
  for (const TBase_stream* s : all) numbers.push_back(s->dest_stream_index());
  EXPECT_EQ(numbers, (std::vector<int>{192, 128, 129, 192, 128, 129}));
  ASSERT_EQ(t.output().video().Count(), 1);
  ASSERT_EQ(t.output().audio().Count(), 2);
  for (int i = 0; i < 2; ++i) {
    const Tbase_output_stream* a = t.output().audio().Items(i);
    EXPECT_EQ(a->st_codec_id(), AV_CODEC_ID_AC3);  // the sources' planar float is not copied
    EXPECT_EQ(a->bit_rate(), 192'000);
    EXPECT_EQ(a->channels(), 2);
    EXPECT_EQ(a->language(), "eng");
  }
  EXPECT_NEAR(static_cast<double>(t.duration()), 4e6, 0.1e6);

  const fs::path dir = fenwix::test::MakeTempDir("road-out");
  const fs::path vob = dir / "title.vob";
  TAvEncoderBase encoder;
  encoder.Setfile_name(QString::fromStdString(vob.string()));
  ASSERT_TRUE(encoder.SetOutputFormat(QStringLiteral("dvd")));
  AddOutputStreams(encoder, t);
  encoder.Setduration(static_cast<double>(t.duration()) / 1e6);
  // A tone per output stream, at its own pitch.
  std::vector<int64_t> given(encoder.streams().Count(), 0);
  encoder.OnAudio = [&](TAvEncoderBase*, Tchapter*, TFFmpegOutputStream* s, uint8_t* buffer, int& size, bool& have) {
    auto* samples = reinterpret_cast<int16_t*>(buffer);
    const int frames = size / 4;
    int64_t& n = given[static_cast<size_t>(s->Index())];
    for (size_t k = 0; k < static_cast<size_t>(frames); ++k, ++n) {
      const double v = 0.3 * std::sin(2 * std::numbers::pi * 300.0 * s->Index() * static_cast<double>(n) / 48000);
      samples[2 * k] = samples[2 * k + 1] = static_cast<int16_t>(std::lround(v * 32767));
    }
    have = true;
  };
  ASSERT_TRUE(encoder.encode());

  // ffprobe finds the mapped streams in their order, with their DVD stream ids.
  const QJsonObject probe = Probe(vob);
  const QJsonArray streams = probe["streams"].toArray();
  ASSERT_EQ(streams.size(), 4);
  const struct {
    const char* codec;
    const char* id;
  } expected[] = {{"dvd_nav_packet", "0x1bf"}, {"mpeg2video", "0x1e0"}, {"ac3", "0x80"}, {"ac3", "0x81"}};
  for (int i = 0; i < 4; ++i) {
    const QJsonObject s = streams[i].toObject();
    EXPECT_EQ(s["codec_name"].toString(), expected[i].codec) << i;
    EXPECT_EQ(s["id"].toString(), expected[i].id) << i;
  }
  EXPECT_EQ(streams[1]["width"].toInt(), 720);
  EXPECT_EQ(streams[1]["height"].toInt(), 576);
  for (int i = 2; i < 4; ++i) {
    EXPECT_EQ(streams[i]["channels"].toInt(), 2);
    EXPECT_EQ(streams[i]["bit_rate"].toString().toInt(), 192'000);
  }
  EXPECT_NEAR(probe["format"]["duration"].toString().toDouble(), 4.0, 0.2);

  // dvdauthor makes a title set of it; lsdvd reads the title back with both audio tracks.
  const fs::path xml = dir / "dvd.xml";
  fenwix::test::WriteFile(xml, "<dvdauthor dest=\"" + (dir / "dvd").string() +
                                   "\"><vmgm/><titleset><titles><pgc><vob file=\"" + vob.string() +
                                   "\"/></pgc></titles></titleset></dvdauthor>\n");
  const auto authored =
      RunTool({"dvdauthor", "-x", xml.string()}, fenwix::test::ToolOptions().Env("VIDEO_FORMAT", "PAL").MergeErr());
  ASSERT_EQ(authored.code, 0) << authored.out;
  const auto listed = RunTool({"lsdvd", "-x", "-Oy", (dir / "dvd").string()});
  ASSERT_EQ(listed.code, 0) << listed.err;
  EXPECT_NE(listed.out.find("'format' : 'PAL'"), std::string::npos) << listed.out;
  EXPECT_NE(listed.out.find("'width' : 720"), std::string::npos) << listed.out;
  size_t ac3 = 0;
  for (size_t at = listed.out.find("'format' : 'ac3'"); at != std::string::npos;
       at = listed.out.find("'format' : 'ac3'", at + 1))
    ++ac3;
  EXPECT_EQ(ac3, 2u) << listed.out;
  EXPECT_NE(listed.out.find("'streamid' : '0x80'"), std::string::npos) << listed.out;
  EXPECT_NE(listed.out.find("'streamid' : '0x81'"), std::string::npos) << listed.out;
  const size_t length = listed.out.find("'length' : ");
  ASSERT_NE(length, std::string::npos) << listed.out;
  EXPECT_NEAR(std::stod(listed.out.substr(length + 11, 8)), 4.0, 0.2);
}

}  // namespace
