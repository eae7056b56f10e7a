// Files made by the ffmpeg program, opened as input files: the streams ffprobe lists,
// and decoded audio equal to what ffmpeg itself writes as s16le.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <fstream>
#include <iterator>

#include "media/ff/AvLibraries.h"
#include "mediaio/input/tests/InputFileTestSupport.h"
#include "mediaio/input/tests/MediaFixtures.h"
#include "tests/support/RunTool.h"
#include "tests/support/TestEnvironment.h"

namespace fs = std::filesystem;
using namespace fenwix::test;

namespace {

constexpr double kOneFrame = 0.05;  // seconds: the longest frame of the table (25 fps video)

QJsonObject Ffprobe(const fs::path& file) {
  const auto r = RunTool({"ffprobe", "-v", "error", "-show_streams", "-show_format", "-of", "json", file.string()});
  // A failed run is recorded but does not stop the helper, because gtest's ASSERT macros need a
  // void function. The caller then gets an object without the expected keys.
  EXPECT_EQ(r.code, 0) << r.err;
  return QJsonDocument::fromJson(QByteArray::fromStdString(r.out)).object();
}

// The track number counts audio streams only, so 0 is the first audio track even when a video
// stream precedes it. The output is headerless interleaved 16-bit samples, and no rate or channel
// count is asked for, so it can be compared byte by byte with our own decoding.
std::vector<uint8_t> FfmpegPcm(const fs::path& file, int audio_track) {
  const fs::path raw = MakeTempDir("pcm") / "out.raw";
  const auto r = RunTool({"ffmpeg", "-v", "error", "-y", "-i", file.string(), "-map",
                          "0:a:" + std::to_string(audio_track), "-f", "s16le", raw.string()});
  EXPECT_EQ(r.code, 0) << r.err;
  std::ifstream in(raw, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class AvInputFileTest : public testing::Test {
 protected:
  // A fatal failure in SetUp makes gtest skip the test body, so no test runs without the
  // libraries.
  void SetUp() override { ASSERT_TRUE(MediaReady()) << AvLoadError().toStdString(); }
};

}  // namespace

TEST_F(AvInputFileTest, ListsTheStreamsCodecsChannelsRatesAndDurationsFfprobeLists) {
  for (const TMediaFixture& fixture : MediaFixtures()) {
    SCOPED_TRACE(fixture.file);
    const fs::path path = MediaFixturePath(fixture);
    auto file = InputFileFor(path);
    ASSERT_TRUE(file->open()) << file->error_text().toStdString();
    const QJsonObject probe = Ffprobe(path);
    const QJsonArray streams = probe[u"streams"].toArray();
    // Fatal, since the loop below uses one index for both lists.
    ASSERT_EQ(file->streams().Count(), streams.size());
    // Our duration is in microseconds, while ffprobe gives seconds as a JSON string; hence the
    // division and the detour through toString. The sample rate below is a string as well, but
    // channels, width and height are numbers.
    EXPECT_NEAR(file->duration_from_file() / 1e6, probe[u"format"][u"duration"].toString().toDouble(), kOneFrame);
    for (int i = 0; i < streams.size(); ++i) {
      SCOPED_TRACE(i);
      const QJsonObject expected = streams[i].toObject();
      const TAV_Input_Stream& s = *file->av_stream(i);
      EXPECT_EQ(QString::fromUtf8(Avcodec().avcodec_get_name(s.st_codec_id())), expected[u"codec_name"].toString());
      EXPECT_EQ(QString::fromUtf8(av_get_media_type_string(s.st_stream_type())), expected[u"codec_type"].toString());
      EXPECT_FALSE(s.Unsupported());
      if (s.st_stream_type() == AVMEDIA_TYPE_AUDIO) {
        EXPECT_EQ(s.Channels(), expected[u"channels"].toInt());
        EXPECT_EQ(s.SampleRate(), expected[u"sample_rate"].toString().toInt());
      } else if (s.st_stream_type() == AVMEDIA_TYPE_VIDEO) {
        EXPECT_EQ(s.Width(), expected[u"width"].toInt());
        EXPECT_EQ(s.Height(), expected[u"height"].toInt());
        EXPECT_NEAR(s.frame_rate(), 25.0, 0.01);
        // Holds for fixtures with a single video stream; a second one would fail here, as the file
        // reports just one index.
        EXPECT_EQ(file->video_stream_index(), i);
      }
    }
    EXPECT_EQ(file->av_file_type(), fixture.video ? AVF_AUDIOVIDEO : AVF_AUDIO);
  }
}

// No table row resamples, so every sample must match, whatever format the decoder gave.
TEST_F(AvInputFileTest, DecodedSamplesEqualFfmpegsS16Output) {
  for (const TMediaFixture& fixture : MediaFixtures()) {
    // Its extra channel makes the output longer than ffmpeg's, so a plain comparison could not
    // match.
    if (std::string(fixture.file) == "five.ac3") continue;  // becomes six channels: below
    SCOPED_TRACE(fixture.file);
    const fs::path path = MediaFixturePath(fixture);
    auto file = InputFileFor(path);
    ASSERT_TRUE(file->open()) << file->error_text().toStdString();
    const auto pcm = DecodeAllAudio(*file);
    // Fatal, because k serves both as an index into pcm and as ffmpeg's audio track number.
    ASSERT_EQ(pcm.size(), fixture.two_audio ? 2u : 1u);
    for (size_t k = 0; k < pcm.size(); ++k) {
      // Fixtures marked faad take their reference samples from FaadPcm instead of the ffmpeg
      // program.
      const std::vector<uint8_t> expected = fixture.faad ? FaadPcm(path) : FfmpegPcm(path, static_cast<int>(k));
      ASSERT_FALSE(expected.empty());
      EXPECT_EQ(pcm[k].size(), expected.size()) << "track " << k;
      // Comparing inside EXPECT_TRUE keeps a mismatch from printing the sample vectors; the size
      // check above already reports both lengths.
      EXPECT_TRUE(pcm[k] == expected) << "track " << k;
    }
  }
}

// Five-channel AC-3 is decoded as 5.1 with a silent LFE; the other five channels are
// ffmpeg's own. Five-channel PCM stays five channels wide.
TEST_F(AvInputFileTest, FiveChannelAc3IsDecodedAsSixAndFiveChannelPcmAsFive) {
  const TMediaFixture* five = nullptr;
  for (const TMediaFixture& f : MediaFixtures())
    if (std::string(f.file) == "five.ac3") five = &f;
  ASSERT_TRUE(five);
  const fs::path path = MediaFixturePath(*five);
  auto file = InputFileFor(path);
  ASSERT_TRUE(file->open());
  // The stream still lists the five channels of the file; the sixth appears only in the decoded
  // samples.
  EXPECT_EQ(file->av_stream(0)->Channels(), 5);
  const auto pcm = DecodeAllAudio(*file);
  const std::vector<uint8_t> expected = FfmpegPcm(path, 0);
  // One sample for all channels takes 6 * 2 = 12 bytes on our side and 5 * 2 = 10 on ffmpeg's.
  // Equal quotients mean equal playing length: 1000 samples per channel are 12000 bytes against
  // 10000.
  ASSERT_EQ(pcm[0].size() / 12, expected.size() / 10);
  bool lfe_silent = true, others_equal = true;
  for (size_t n = 0; n < expected.size() / 10; ++n) {
    const uint8_t* ours = pcm[0].data() + n * 12;
    const uint8_t* theirs = expected.data() + n * 10;
    // The LFE is the fourth channel of 5.1, so it takes bytes 6 and 7. The three channels before
    // it match ffmpeg's bytes 0 to 5, and the two after it, our bytes 8 to 11, match ffmpeg's 6 to
    // 9. The flags gather the result over the whole stream, so a fault gives one failure and not
    // one per sample.
    lfe_silent &= ours[6] == 0 && ours[7] == 0;
    others_equal &= std::equal(ours, ours + 6, theirs) && std::equal(ours + 8, ours + 12, theirs + 6);
  }
  EXPECT_TRUE(lfe_silent);
  EXPECT_TRUE(others_equal);

  // The counterpart: the same channel count in PCM must not be widened, so the six-channel rule
  // depends on the codec and not on the count alone.
  const fs::path wav = MakeTempDir("five") / "five.wav";
  ASSERT_EQ(RunTool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "sine=duration=0.2", "-ac", "5", wav.string()}).code,
            0);
  auto pcm_file = InputFileFor(wav);
  ASSERT_TRUE(pcm_file->open());
  std::vector<TAvDecodedAudio> chunks;
  // The decoders are opened before the first packet is read and decoded; one packet is enough to
  // see the channel count.
  pcm_file->open_decoders();
  TAvPacketPtr pkt;
  TAV_Input_Stream* s = nullptr;
  ASSERT_TRUE(pcm_file->read_frame(pkt, s));
  ASSERT_GT(s->decode_audio(pkt.get(), AV_SAMPLE_FMT_S16, chunks), 0);
  EXPECT_EQ(chunks.front().channels, 5);
}

// Two recordings joined into one file: when the second part's times start again at 0,
// or jump far ahead, it becomes a new section whose packets continue right after the
// first part on the timeline.
TEST_F(AvInputFileTest, JoinedRecordingsContinueOnOneTimeline) {
  const fs::path dir = MakeTempDir("joined");
  // Makes a 4 s recording whose time stamps are shifted by offset seconds, and returns its bytes.
  // An MPEG program stream can be joined by simply writing one file after another.
  auto make = [&](const char* name, const char* offset) {
    const fs::path out = dir / name;
    const auto r = RunTool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "sine=sample_rate=48000:duration=4", "-c:a",
                            "mp2", "-output_ts_offset", offset, "-f", "mpeg", out.string()});
    EXPECT_EQ(r.code, 0) << r.err;
    std::ifstream in(out, std::ios::binary);
    return std::string{std::istreambuf_iterator<char>(in), {}};
  };
  const std::string first = make("a.mpg", "0");
  // Both second parts fall outside the window a section's stream record accepts. A restart goes
  // back by almost 4 s, more than the 3 s allowed, and the other part jumps about 56 s ahead, more
  // than the 20 s allowed. Parts of only 2 s would restart within the window and not show the
  // change of section.
  const struct {
    const char* what;
    std::string second;
  } rows[] = {{"times restart", first}, {"times jump 60 s ahead", make("b.mpg", "60")}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    const fs::path joined = dir / "joined.mpg";
    std::ofstream(joined, std::ios::binary | std::ios::trunc) << first << row.second;
    auto file = InputFileFor(joined);
    ASSERT_TRUE(file->open());
    TAvPacketPtr pkt;
    TAV_Input_Stream* s = nullptr;
    int64_t last = -1, latest = 0;
    while (file->read_frame(pkt, s)) {
      // Allows a step back of less than 0.1 s, while a return to the start of the second part's
      // own times would be a step of about 4 s.
      EXPECT_GT(s->current_dts, last - 100000);  // never back to the start
      last = s->current_dts;
      latest = std::max(latest, s->next_dts);
    }
    // The loop ends on any false from read_frame; this tells the end of the file from a failed
    // read.
    EXPECT_TRUE(file->eof_reached());
    EXPECT_EQ(file->sections().size(), 2u);
    // Two parts of 4 s must end near 8 s. If the second part kept its own times, the latest would
    // be near 4 s in the first row and near 64 s in the second.
    EXPECT_NEAR(latest / 1e6, 8.0, 0.1);
    EXPECT_NEAR(file->relative_demux_duration() / 1e6, 8.0, 0.1);
  }
}

TEST_F(AvInputFileTest, FilesThatCannotBeOpenedSayWhy) {
  const fs::path dir = MakeTempDir("bad");
  // Opening the stream creates the file and closing it at once leaves it with no bytes.
  std::ofstream(dir / "empty.mp3").close();
  std::ofstream(dir / "text.wav") << "this is not a wave file at all\n";
  for (const char* name : {"missing.mp3", "empty.mp3", "text.wav"}) {
    SCOPED_TRACE(name);
    auto file = InputFileFor(dir / name);
    EXPECT_FALSE(file->open());
    EXPECT_FALSE(file->opened());
    TAvPacketPtr pkt;
    TAV_Input_Stream* s = nullptr;
    // Reading after a failed open must simply return false, without a packet or a stream.
    EXPECT_FALSE(file->read_frame(pkt, s));
    // A reason is demanded only for the files that exist; the missing one just has to fail.
    if (std::string(name) != "missing.mp3") {
      EXPECT_FALSE(file->error_text().isEmpty());
    }
  }
}

TEST_F(AvInputFileTest, CanFollowNeedsTheSameKindAndMatchingAudio) {
  // Gives an opened fixture by name, or null when the table has no such name. The last return
  // spells out the pointer type because both returns of the lambda must deduce the same one.
  auto open = [](const char* name) {
    for (const TMediaFixture& f : MediaFixtures())
      if (std::string(f.file) == name) {
        auto file = InputFileFor(MediaFixturePath(f));
        EXPECT_TRUE(file->open());
        return file;
      }
    return std::unique_ptr<TAv_input_file>();
  };
  const auto wav = open("s16.wav"), flac = open("a.flac"), five = open("five.ac3"), mpg = open("two.mpg");
  // The file the method is called on is the later one. FLAC may follow WAV, so neither the
  // container nor the codec has to be the same.
  EXPECT_TRUE(flac->Can_Follow(*wav));
  EXPECT_FALSE(wav->Can_Follow(*five));  // stereo after five channels
  EXPECT_FALSE(wav->Can_Follow(*mpg));   // audio after audio and video
  // A file with video may follow another of its kind; here it is compared with itself, so
  // everything matches.
  EXPECT_TRUE(mpg->Can_Follow(*mpg));
}

// FFmpeg aborts the process when a subtitle decoder is driven by send/receive; such a
// stream answers "not this way" instead. A file of subtitles alone is a video-kind file.
TEST_F(AvInputFileTest, SubtitleStreamsAreNeverSentToSendReceive) {
  // The fixture is picked by its position, so adding or moving rows before it in the table changes
  // which file is tested here.
  const fs::path mkv = MediaFixturePath(MediaFixtures()[14]);  // sub.mkv
  auto file = InputFileFor(mkv);
  ASSERT_TRUE(file->open());
  ASSERT_TRUE(file->open_decoders());
  TAvPacketPtr pkt;
  TAV_Input_Stream* s = nullptr;
  bool seen = false;
  while (file->read_frame(pkt, s)) {
    if (s->st_stream_type() != AVMEDIA_TYPE_SUBTITLE) continue;
    seen = true;
    // With a decoder present, the ENOSYS below is a refusal of this way of decoding and not the
    // answer for a stream that was never opened.
    ASSERT_TRUE(s->decoder());
    EXPECT_EQ(s->decode(pkt.get(), [](const AVFrame&) {}), AVERROR(ENOSYS));
    // A null packet is how send/receive decoding is flushed at the end of a stream, so it has to
    // be refused just like a real one.
    EXPECT_EQ(s->decode(nullptr, [](const AVFrame&) {}), AVERROR(ENOSYS));
  }
  // Without a subtitle packet the loop would check nothing and the test would still pass.
  EXPECT_TRUE(seen);

  const fs::path srt = MakeTempDir("srt") / "only.srt";
  std::ofstream(srt) << "1\n00:00:00,100 --> 00:00:00,400\nHello\n";
  auto subtitles = InputFileFor(srt);
  ASSERT_TRUE(subtitles->open());
  EXPECT_EQ(subtitles->av_file_type(), AVF_VIDEO);
  EXPECT_TRUE(subtitles->have_stt());
}

// Reading the whole file measures its length (to the start of its last packet, so
// within one frame); a cancel from the progress handler stops the reading early.
TEST_F(AvInputFileTest, AccurateDurationReadsToTheEndUnlessCancelled) {
  const fs::path path = MediaFixturePath(MediaFixtures()[4]);  // cbr.mp3
  auto file = InputFileFor(path);
  ASSERT_TRUE(file->open());
  int reports = 0;
  file->SetOnAccurateDurationComputationProgress([&](TAv_input_file&, int64_t pos, int64_t size, int64_t) {
    ++reports;
    EXPECT_LE(pos, size);
  });
  // The handler runs inside this call, so reports has its final value when the call returns.
  const int64_t measured = file->compute_accurate_duration();
  EXPECT_TRUE(file->Accurate_ok());
  EXPECT_NEAR(measured / 1e6, Ffprobe(path)[u"format"][u"duration"].toString().toDouble(), kOneFrame);
  // A full read gives more than five reports, which also shows that stopping at the third one
  // below is really early.
  EXPECT_GT(reports, 5);

  // A fresh object, so that nothing measured above can answer for it.
  auto cancelled = InputFileFor(path);
  ASSERT_TRUE(cancelled->open());
  int seen = 0;
  cancelled->SetOnAccurateDurationComputationProgress([&](TAv_input_file& f, int64_t, int64_t, int64_t) {
    if (++seen == 3) f.Cancel();
  });
  cancelled->compute_accurate_duration();
  // Exactly three: no report may follow the one that cancelled. The partial result is ignored, and
  // Accurate_ok must say that it does not count.
  EXPECT_EQ(seen, 3);
  EXPECT_FALSE(cancelled->Accurate_ok());
}

// Mono AAC above 24 kHz is declared mono by containers that carry parametric stereo,
// which decodes to two channels; at lower rates it stays as declared.
TEST_F(AvInputFileTest, MonoAacAboveTwentyFourKilohertzIsListedAsStereo) {
  const fs::path dir = MakeTempDir("aac");
  // The rates lie on either side of 24 kHz and both files are encoded with one channel, so the
  // rate alone makes the difference. They are strings because they go into the file name and the
  // command line.
  const struct {
    const char* rate;
    int channels;
  } rows[] = {{"44100", 2}, {"22050", 1}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.rate);
    const fs::path m4a = dir / (std::string(row.rate) + ".m4a");
    ASSERT_EQ(
        RunTool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", std::string("sine=duration=0.2:sample_rate=") + row.rate,
                 "-ac", "1", "-c:a", "aac", m4a.string()})
            .code,
        0);
    auto file = InputFileFor(m4a);
    ASSERT_TRUE(file->open());
    EXPECT_EQ(file->av_stream(0)->Channels(), row.channels);
  }
}
