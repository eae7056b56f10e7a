// MP3 files as the MP3 conversion writes them (libmp3lame through the "mp3" muxer),
// read back by ffprobe and decoded by ffmpeg.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <map>

#include "mediaio/encode/AvEncoderBase.h"
#include "mediaio/encode/tests/EncodeTestSupport.h"
#include "media/ff/AvLibraries.h"
#include "tests/support/QtPath.h"
#include "tests/support/RunTool.h"
#include "tests/support/TestEnvironment.h"

namespace fs = std::filesystem;
using namespace fenwix::test;

namespace {

struct TMp3Case {
  int bit_rate, rate, channels;
  double seconds;  // chosen so that the last frame is less than half full
  double min_snr_db;
};
const TMp3Case kCases[] = {
    {128000, 44100, 2, 1.0, 20},
    {192000, 48000, 2, 1.01, 25},
    {224000, 44100, 1, 1.0, 25},
    {320000, 48000, 2, 1.01, 25},
};

QStringList Mp3Profile(const TMp3Case& c) {
  return {QStringLiteral("ar=%1").arg(c.rate), QStringLiteral("sample_fmt=s16"),
          QStringLiteral("ac=%1").arg(c.channels), QStringLiteral("codec=CODEC_ID_MP3"),
          QStringLiteral("ab=%1").arg(c.bit_rate)};
}

struct TMp3File {
  fs::path path, ffmpeg_path;  // ours, and ffmpeg's own encoding of the same samples
  bool encoded = false;
  std::unique_ptr<TPcmSource> source;
};

class Mp3EncodeTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(LoadAvLibraries(false)) << AvLoadError().toStdString();
    const fs::path dir = MakeTempDir("mp3");
    for (const TMp3Case& c : kCases) {
      TMp3File& f = Files()[c.bit_rate];
      f.path = dir / (std::to_string(c.bit_rate) + ".mp3");
      f.source = std::make_unique<TPcmSource>(c.rate, c.channels, c.seconds);
      TAvEncoderBase encoder;
      encoder.Setfile_name(Q(f.path));
      AddAudioStream(encoder, QStringLiteral("CODEC_ID_MP3"), Mp3Profile(c));
      encoder.Setduration(c.seconds);
      encoder.OnAudio = f.source->Handler();
      encoder.Metadata =
          QStringList{QStringLiteral("title=Ünïcode %1").arg(c.bit_rate), QStringLiteral("artist=Fenwix")};
      f.encoded = encoder.encode();

      const fs::path raw = dir / (std::to_string(c.bit_rate) + ".raw");
      WriteFile(raw,
                std::string(reinterpret_cast<const char*>(f.source->samples.data()), f.source->samples.size() * 2));
      f.ffmpeg_path = dir / (std::to_string(c.bit_rate) + "-ffmpeg.mp3");
      const auto r = RunTool({"ffmpeg", "-v", "error", "-f", "s16le", "-ar", std::to_string(c.rate), "-ac",
                              std::to_string(c.channels), "-i", raw.string(), "-c:a", "libmp3lame", "-b:a",
                              std::to_string(c.bit_rate), f.ffmpeg_path.string()});
      ASSERT_EQ(r.code, 0) << r.err;
    }
  }
  static std::map<int, TMp3File>& Files() {
    static std::map<int, TMp3File> files;
    return files;
  }
};

}  // namespace

TEST_F(Mp3EncodeTest, FfprobeReadsTheBitRateSampleRateChannelsTagsAndTheSourceDuration) {
  for (const TMp3Case& c : kCases) {
    SCOPED_TRACE(c.bit_rate);
    const TMp3File& f = Files()[c.bit_rate];
    ASSERT_TRUE(f.encoded);
    const QJsonObject probe = Ffprobe(f.path);
    const QJsonArray streams = probe[u"streams"].toArray();
    ASSERT_EQ(streams.size(), 1);
    const QJsonObject s = streams[0].toObject();
    EXPECT_EQ(s[u"codec_name"].toString(), QStringLiteral("mp3"));
    EXPECT_EQ(s[u"bit_rate"].toString().toInt(), c.bit_rate);
    EXPECT_EQ(s[u"sample_rate"].toString().toInt(), c.rate);
    EXPECT_EQ(s[u"channels"].toInt(), c.channels);
    EXPECT_EQ(probe[u"format"][u"tags"][u"title"].toString(), QStringLiteral("Ünïcode %1").arg(c.bit_rate));
    EXPECT_EQ(probe[u"format"][u"tags"][u"artist"].toString(), QStringLiteral("Fenwix"));
    // The MP3 length counts the encoder's delay (1105 samples) and padding: it is the
    // length ffmpeg's own encoding of the samples has, within a frame of the source's
    // plus that delay.
    const double duration = probe[u"format"][u"duration"].toString().toDouble();
    EXPECT_DOUBLE_EQ(duration, Ffprobe(f.ffmpeg_path)[u"format"][u"duration"].toString().toDouble());
    EXPECT_NEAR(duration, c.seconds + 1105.0 / c.rate, 1152.0 / c.rate);
  }
}

// The source's last samples lie in a frame less than half full: they are there, in
// their place, when ffmpeg decodes the file (it removes the encoder's delay).
TEST_F(Mp3EncodeTest, DecodesToTheSourceIncludingTheLastPartialFrame) {
  for (const TMp3Case& c : kCases) {
    SCOPED_TRACE(c.bit_rate);
    const TMp3File& f = Files()[c.bit_rate];
    ASSERT_TRUE(f.encoded);
    const std::vector<int16_t> decoded = FfmpegS16(f.path);
    const std::vector<int16_t>& source = f.source->samples;
    EXPECT_NEAR(static_cast<double>(decoded.size()), static_cast<double>(source.size()), 1152.0 * c.channels);
    ASSERT_GE(decoded.size(), source.size());
    EXPECT_GT(SnrDb(source, decoded), c.min_snr_db);
    const size_t whole_frames = static_cast<size_t>(f.source->Frames() / 1152 * 1152 * c.channels);
    EXPECT_GT(SnrDb(source, decoded, whole_frames), c.min_snr_db - 6) << "the tail after the last whole frame";
  }
}
