// The audio source item: the audio-CD profile against ffmpeg's own conversion, the
// chain recipes, stream choice, reads in sector steps, tags and failed loads.
#include <gtest/gtest.h>

#include <QFile>
#include <cmath>

#include "audio/core/AudioProcessor.h"
#include "audiosource/source/AudioSourceItem.h"
#include "audiosource/source/tests/SourceFixtures.h"
#include "tests/support/RunTool.h"

namespace {

using namespace fenwix::test;
using fenwix::test::RunTool;

// 2352 bytes hold 588 frames of 16-bit stereo (4 bytes each), so a full read never ends inside a
// frame.
constexpr int kSector = 2352;

// SourceFixture returns a file that already exists under the name without looking at the
// arguments. Tests that share a name such as s48.wav must therefore pass the same rate, channels,
// codec and length.
QString Sine(const QString& name, int rate, int channels, const QStringList& codec, double seconds = 1.0) {
  QStringList args{"-f",  "lavfi",
                   "-i",  QString("sine=frequency=1000:sample_rate=%1:duration=%2").arg(rate).arg(seconds),
                   "-ac", QString::number(channels)};
  args << codec;
  return SourceFixture(name, args);
}

// Reads in kSector steps until Read returns zero or less. When sizes is given it receives every
// return value, including the one that ends the loop, so its last entry is not a data read.
std::vector<uint8_t> ReadAll(TAudioSourceItem& item, std::vector<int>* sizes = nullptr) {
  std::vector<uint8_t> out;
  std::vector<uint8_t> sector(kSector);
  for (;;) {
    const int n = item.Read(sector.data(), kSector);
    if (sizes) sizes->push_back(n);
    if (n <= 0) break;
    // Only the first n bytes are fresh: after a short read the rest of the buffer still holds the
    // sector before it.
    out.insert(out.end(), sector.begin(), sector.begin() + n);
  }
  return out;
}

struct Diff {
  int maxAbs = 0;
  double rms = 0;
};

// Compares only the length both buffers share and says nothing about a difference in size, so
// callers check the lengths themselves. If either buffer is empty, both results are 0, which would
// pass any limit.
Diff Compare(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  const size_t n = std::min(a.size(), b.size()) / 2;
  Diff d;
  double sum = 0;
  for (size_t i = 0; i < n; ++i) {
    // The bytes are little-endian. The cast to int16_t restores the sign: FF FF reads as 65535 and
    // becomes -1. Widening to int then lets x - y reach 65535 without overflow.
    const int x = static_cast<int16_t>(a[2 * i] | (a[2 * i + 1] << 8));
    const int y = static_cast<int16_t>(b[2 * i] | (b[2 * i + 1] << 8));
    d.maxAbs = std::max(d.maxAbs, std::abs(x - y));
    sum += double(x - y) * (x - y);
  }
  d.rms = n ? std::sqrt(sum / n) : 0;
  return d;
}

struct CdCase {
  const char* name;
  int rate, channels;
  QStringList codec;
  int maxAbs;     // largest sample difference allowed, -1: not compared
  double maxRms;  // and its root mean square
};

// Resampled sources differ from libswresample by the filters' design; a mono source is
// copied to both sides, where ffmpeg puts it 3 dB down (checked in MonoReachesBothSidesWhole),
// and the downmix of the 5.1 source is checked per channel in LayoutDownmix.
const CdCase kCdCases[] = {
    {"s44.wav", 44100, 2, {"-c:a", "pcm_s16le"}, 0, 0},     {"s44.flac", 44100, 2, {"-c:a", "flac"}, 0, 0},
    {"s44_24.wav", 44100, 2, {"-c:a", "pcm_s24le"}, 0, 0},  {"s44_32.wav", 44100, 2, {"-c:a", "pcm_s32le"}, 0, 0},
    {"s44.mp3", 44100, 2, {"-c:a", "libmp3lame"}, 1, 1},    {"s44.ogg", 44100, 2, {"-c:a", "libvorbis"}, 1, 1},
    {"s22.wav", 22050, 2, {"-c:a", "pcm_s16le"}, 400, 2.0}, {"s32.wav", 32000, 2, {"-c:a", "pcm_s16le"}, 400, 2.0},
    {"s48.wav", 48000, 2, {"-c:a", "pcm_s16le"}, 400, 2.0}, {"s96.wav", 96000, 2, {"-c:a", "pcm_s16le"}, 400, 2.0},
    {"c51.ac3", 48000, 6, {"-c:a", "ac3"}, 2, 1.0},
};

// GoogleTest finds this overload by the argument's type and prints the case's name in failure
// messages instead of the bytes of the struct.
void PrintTo(const CdCase& c, std::ostream* os) { *os << c.name; }

class CdProfile : public testing::TestWithParam<CdCase> {};

// Runs each source through the item and through ffmpeg with the same target format, then checks
// the samples and the number of frames separately, because Compare ignores a missing or surplus
// tail.
TEST_P(CdProfile, AgainstFfmpeg) {
  const CdCase& c = GetParam();
  const QString file = Sine(c.name, c.rate, c.channels, c.codec);
  TAudioSourceItem item;
  item.SetOutputProfile("ar=44100,sample_fmt=s16,ac=2");
  ASSERT_TRUE(item.Load(file, false)) << c.name;
  const auto ours = ReadAll(item);
  const auto theirs = FfmpegDecode(file, {"-ar", "44100", "-ac", "2", "-f", "s16le"});
  const Diff d = Compare(ours, theirs);
  // A frame is two channels of two bytes, so 176,400 bytes make 44,100 frames.
  const int64_t frames = static_cast<int64_t>(ours.size() / 4);
  // The container's duration for PCM; for coded sources that of ffmpeg's decode
  // (an MP3's duration counts the encoder's padding, an Ogg's the last granule).
  const bool pcm = QString(c.name).endsWith(".wav");
  // Duration is in microseconds: 1,000,000 gives 1,000,000 * 44100 / 1e6 = 44,100 frames.
  const int64_t expected = pcm ? std::llround(item.Duration() * 44100.0 / 1e6) : int64_t(theirs.size() / 4);
  std::printf("%-9s ours %lld frames, ffmpeg %lld, expected %lld, max |diff| %d, rms %.2f\n", c.name,
              static_cast<long long>(frames), static_cast<long long>(theirs.size() / 4),
              static_cast<long long>(expected), d.maxAbs, d.rms);
  // A negative limit skips the sample comparison and leaves only the frame count to be checked.
  if (c.maxAbs >= 0) {
    EXPECT_LE(d.maxAbs, c.maxAbs);
    EXPECT_LE(d.rms, c.maxRms);
  }
  // Sources already at 44,100 Hz must match to the frame; a resampled one may be a single frame
  // off either way.
  EXPECT_LE(std::llabs(frames - expected), c.rate == 44100 ? 0 : 1);
}

// GoogleTest allows only letters, digits and underscores in these names, so "s44_24.wav" has to
// become "s44_24_wav". The results must also stay unique.
INSTANTIATE_TEST_SUITE_P(Sources, CdProfile, testing::ValuesIn(kCdCases),
                         [](const auto& info) { return QString(info.param.name).replace('.', '_').toStdString(); });

// Joins little-endian byte pairs into signed samples, still interleaved. An odd byte at the end is
// dropped by the integer division.
std::vector<int16_t> Samples(const std::vector<uint8_t>& bytes) {
  std::vector<int16_t> out(bytes.size() / 2);
  for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  return out;
}

// The amplitude of a frequency in one channel of interleaved samples (a Goertzel sum
// over whole seconds, where the test tones are orthogonal).
double Amplitude(const std::vector<int16_t>& s, int channels, int channel, double frequency, int rate) {
  // The integer divisions round down to whole seconds: 100,000 frames at 44,100 Hz become 88,200.
  // Less than one second leaves no frames, and the result is then 0.
  const size_t frames = s.size() / channels / rate * rate;
  double re = 0, im = 0;
  for (size_t n = 0; n < frames; ++n) {
    const double x = s[n * channels + channel], w = 2 * M_PI * frequency * double(n) / rate;
    re += x * std::cos(w);
    im -= x * std::sin(w);
  }
  // A sine of amplitude A sums to A * frames / 2 over whole periods, so the factor 2 / frames
  // gives back A. Taking the length of both sums makes the result independent of phase.
  return frames ? 2 * std::hypot(re, im) / double(frames) : 0;
}

// The name serves as ffmpeg's channel_layout and as part of the fixture's file name. The channel
// count must agree with it, since it sets the number of tones and the step through the interleaved
// source.
struct Layout {
  const char* name;  // FFmpeg's layout name
  int channels;
};

// Sample for sample: the same mix but for the gains' last digits and rounding.
constexpr int kLayoutMaxAbs = 6;

// Each layout made by ffmpeg, every speaker its own tone; its downmix by the CD profile
// against ffmpeg's "-ac 2": the gain of every speaker into each side within 0.5 dB, and
// a speaker ffmpeg leaves out of a side (the LFE, the other side) stays out.
void PrintTo(const Layout& l, std::ostream* os) { *os << l.name; }

class LayoutDownmix : public testing::TestWithParam<Layout> {};

TEST_P(LayoutDownmix, GainsEqualFfmpegs) {
  const Layout& l = GetParam();
  QStringList tones;
  // Tones lie at 300, 500, 700 Hz and so on, up to 1700 Hz for eight speakers. All are whole
  // numbers of hertz, so one second separates them fully. Eight tones of 0.12 add up to 0.96,
  // which stays below full scale.
  for (int c = 0; c < l.channels; ++c) tones << QString("0.12*sin(2*PI*%1*t)").arg(300 + 200 * c);
  // Parentheses are taken out of the file name: a layout called "5.1(side)" would give
  // layout-5.1-side.wav.
  const QString file = SourceFixture(
      QString("layout-%1.wav").arg(l.name).replace('(', '-').remove(')'),
      {"-f", "lavfi", "-i",
       QString("aevalsrc=exprs=%1:channel_layout=%2:sample_rate=44100:duration=1").arg(tones.join('|'), l.name), "-c:a",
       "pcm_s16le"});
  TAudioSourceItem item;
  item.SetOutputProfile("ar=44100,sample_fmt=s16,ac=2");
  ASSERT_TRUE(item.Load(file, false));
  const auto oursBytes = ReadAll(item), theirsBytes = FfmpegDecode(file, {"-ac", "2", "-f", "s16le"});
  const auto ours = Samples(oursBytes), theirs = Samples(theirsBytes);
  // Decoded without "-ac", so every speaker keeps its own channel and the input level is measured
  // instead of assumed.
  const auto source = Samples(FfmpegDecode(file, {"-f", "s16le"}));
  // Compare looks at the common length only, so equal sizes have to be established first.
  ASSERT_EQ(ours.size(), theirs.size());
  const Diff d = Compare(oursBytes, theirsBytes);
  std::printf("%-5s max |diff| %d, rms %.2f\n", l.name, d.maxAbs, d.rms);
  EXPECT_LE(d.maxAbs, kLayoutMaxAbs) << l.name;
  for (int c = 0; c < l.channels; ++c) {
    const double f = 300 + 200 * c, in = Amplitude(source, l.channels, c, f, 44100);
    for (int side = 0; side < 2; ++side) {
      // Dividing by the speaker's level in the source turns both amplitudes into gains, which the
      // fixed 0.01 threshold below needs.
      const double want = Amplitude(theirs, 2, side, f, 44100) / in, got = Amplitude(ours, 2, side, f, 44100) / in;
      // A gain below 0.01 is under -40 dB and counts as absent. Such a speaker gets an absolute
      // limit, because a ratio of two values near zero means nothing in decibels.
      if (want < 0.01) {
        EXPECT_LT(got, 0.01) << l.name << " speaker " << c << " side " << side;
      } else {
        // Half a decibel allows the gains to differ by about 6 percent.
        EXPECT_NEAR(20 * std::log10(got / want), 0.0, 0.5) << l.name << " speaker " << c << " side " << side;
      }
    }
  }
}

const Layout kLayouts[] = {{"2.1", 3}, {"3.0", 3}, {"4.0", 4}, {"quad", 4},
                           {"5.0", 5}, {"5.1", 6}, {"6.1", 7}, {"7.1", 8}};

INSTANTIATE_TEST_SUITE_P(Layouts, LayoutDownmix, testing::ValuesIn(kLayouts),
                         [](const auto& info) { return QString(info.param.name).replace('.', '_').toStdString(); });

// Every mono sample must turn up unscaled on both sides, so even a 3 dB drop fails. The size check
// comes first and keeps the indexing below in range.
TEST(AudioSourceItem, MonoReachesBothSidesWhole) {
  const QString file = Sine("m44.wav", 44100, 1, {"-c:a", "pcm_s16le"});
  TAudioSourceItem item;
  item.SetOutputProfile("ar=44100,sample_fmt=s16,ac=2");
  ASSERT_TRUE(item.Load(file, false));
  const auto ours = Samples(ReadAll(item));
  const auto source = Samples(FfmpegDecode(file, {"-f", "s16le"}));
  ASSERT_EQ(ours.size(), 2 * source.size());
  for (size_t i = 0; i < source.size(); ++i) {
    ASSERT_EQ(ours[2 * i], source[i]) << i;
    ASSERT_EQ(ours[2 * i + 1], source[i]) << i;
  }
}

}  // namespace

namespace {

// Lists the stages in chain order; the recipes below compare both the names and their order.
QStringList StageNames(TAudioSourceItem& item) {
  QStringList names;
  for (int i = 0; i < item.Chain().Count(); ++i) names << item.Chain().Items(i).filter_name();
  return names;
}

TEST(AudioSourceItem, ChainRecipes) {
  const QString ac3 = Sine("c51.ac3", 48000, 6, {"-c:a", "ac3"});
  const QString s48 = Sine("s48.wav", 48000, 2, {"-c:a", "pcm_s16le"});
  struct Case {
    QString file, profile;
    QStringList stages;
  };
  // From 5.1 at 48,000 Hz to stereo at 44,100 Hz the chain needs a resampler and a mixer between
  // the two converters. With rate and channels unchanged only the converters remain, and asking
  // for the MP3 codec puts a frame chopper between them.
  const Case cases[] = {
      {ac3,
       "ar=44100,sample_fmt=s16,ac=2",
       {"TAudioformatConverter", "TAudioResampler", "TMatrixMixer", "TAudioformatConverter"}},
      {s48, "ar=48000,sample_fmt=s16,ac=2", {"TAudioformatConverter", "TAudioformatConverter"}},
      {s48,
       "ar=48000,sample_fmt=s16,ac=2,codec=CODEC_ID_MP3,ab=160000",
       {"TAudioformatConverter", "TFrameChopper", "TAudioformatConverter"}},
  };
  for (const Case& c : cases) {
    TAudioSourceItem item;
    item.SetOutputProfile(c.profile);
    ASSERT_TRUE(item.Load(c.file, false));
    EXPECT_EQ(StageNames(item), c.stages) << c.profile.toStdString();
  }
  // A profile that names only the bit rate is completed by Load: channels, sample format and rate
  // follow the given key, here with the values of the 48,000 Hz stereo source.
  TAudioSourceItem bare;
  bare.SetOutputProfile("ab=128000");
  ASSERT_TRUE(bare.Load(s48, false));
  EXPECT_EQ(bare.OutputProfile(), "ab=128000,ac=2,sample_fmt=s16,ar=48000");
}

// 4,410 frames are 17,640 bytes: seven full sectors take 16,464, one read returns the remaining
// 1,176, and the next returns 0.
TEST(AudioSourceItem, SectorReadsEndWithAPartialMultipleOfFourThenZero) {
  const QString file = Sine("short.wav", 44100, 2, {"-c:a", "pcm_s16le"}, 0.1);  // 4,410 frames
  TAudioSourceItem item;
  item.SetOutputProfile("ar=44100,sample_fmt=s16,ac=2");
  ASSERT_TRUE(item.Load(file, false));
  std::vector<int> sizes;
  ReadAll(item, &sizes);
  ASSERT_GE(sizes.size(), 3u);
  EXPECT_EQ(sizes.back(), 0);
  // The last entry is the closing zero, so the partial read is the one before it. The size check
  // above keeps this index valid.
  const int last = sizes[sizes.size() - 2];
  EXPECT_EQ(last, 4410 * 4 % kSector);
  EXPECT_EQ(last % 4, 0);
  for (size_t i = 0; i + 2 < sizes.size(); ++i) EXPECT_EQ(sizes[i], kSector);
}

TEST(AudioSourceItem, StreamIndexClampAndGain) {
  const QString a = Sine("s48.wav", 48000, 2, {"-c:a", "pcm_s16le"});
  // The same file is given as two inputs and both are mapped, which makes a container with two
  // audio streams.
  const QString two = SourceFixture("two.mka", {"-i", a, "-i", a, "-map", "0:a", "-map", "1:a", "-c:a", "pcm_s16le"});
  TAudioSourceItem item;
  EXPECT_EQ(item.StreamIndex(), -1);  // no streams yet
  ASSERT_TRUE(item.Load(two, false));
  EXPECT_EQ(item.AudioTag.MaxStreamIndex, 1);
  // With streams 0 and 1 present, 7 is clamped to 1 and, further down, -1 to 0. Selecting a stream
  // also takes the play mark off the other one.
  item.SetStreamIndex(7);
  EXPECT_EQ(item.StreamIndex(), 1);
  EXPECT_TRUE(item.AvAudio().Streams(1).SelectForPlay());
  EXPECT_FALSE(item.AvAudio().Streams(0).SelectForPlay());
  item.SetStreamIndex(-1);
  EXPECT_EQ(item.StreamIndex(), 0);
  // Gain is capped at 36 from above, while -5 passes unchanged.
  item.SetLinearGain(100);
  EXPECT_EQ(item.LinearGain(), 36);
  item.SetLinearGain(-5);
  EXPECT_EQ(item.LinearGain(), -5);
}

TEST(AudioSourceItem, FailedLoadLeavesNoFileAndNotInitialized) {
  TAudioSourceItem item;
  EXPECT_FALSE(item.Load("/nonexistent/a.wav", true));
  EXPECT_TRUE(item.FileName().isEmpty());
  EXPECT_FALSE(item.Initialized());
  // A good load comes first, so the failed one that follows must also clear the name and state
  // left by the earlier file.
  ASSERT_TRUE(item.Load(Sine("s48.wav", 48000, 2, {"-c:a", "pcm_s16le"}), false));
  const QString junk = SourceFixtureFolder() + "/junk.wav";
  QFile f(junk);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(QByteArray(5000, '\x42'));
  // Closing flushes the bytes to disk before Load opens the same path.
  f.close();
  EXPECT_FALSE(item.Load(junk, true));
  EXPECT_TRUE(item.FileName().isEmpty());
  EXPECT_FALSE(item.Initialized());
  std::vector<uint8_t> buf(kSector);
  // Without a loaded file Read returns 0, the same value as at the end of the data, so a read loop
  // simply stops.
  EXPECT_EQ(item.Read(buf.data(), kSector), 0);
}

TEST(AudioSourceItem, TagsDurationAndBitRate) {
  const QString file = SourceFixture(
      "tagged.mp3", {"-f", "lavfi", "-i", "sine=sample_rate=44100:duration=1", "-c:a", "libmp3lame", "-b:a", "128k",
                     "-metadata", QString::fromUtf8("title=Титул"), "-metadata", "artist=Ärtist"});
  TAudioSourceItem item;
  ASSERT_TRUE(item.Load(file, true));
  EXPECT_TRUE(item.HasTag());
  EXPECT_EQ(item.AudioTag.Title, QString::fromUtf8("Титул"));
  EXPECT_EQ(item.AudioTag.Artist, QString::fromUtf8("Ärtist"));
  EXPECT_EQ(item.AudioTag.BitRate, 128000);
  EXPECT_EQ(item.AudioTag.BitRateStr, "128 kbps");
  EXPECT_EQ(item.AudioTag.DurationStr, "0:00:01");
  // The item's own duration text has no hours field here, unlike the tag's "0:00:01".
  EXPECT_EQ(item.DurationAsString(), "0:01");
  EXPECT_TRUE(item.HTMLHint().contains(QString::fromUtf8("Титул")));
}

TEST(AudioSourceItem, EncodeToMp3AndCancel) {
  const QString src = Sine("s44.flac", 44100, 2, {"-c:a", "flac"});
  const QString out = SourceFixtureFolder() + "/out.mp3";
  TAudioSourceItem item;
  // With no encoding running there is nothing to cancel, and Encode refuses to start before a file
  // is loaded.
  EXPECT_FALSE(item.CancelEncoding());
  EXPECT_FALSE(item.Encode(out, "ar=48000,sample_fmt=s16,ac=2,codec=CODEC_ID_MP3,ab=128000", 0, nullptr));
  ASSERT_TRUE(item.Load(src, false));
  int node = 0;
  ASSERT_TRUE(item.Encode(out, "ar=48000,sample_fmt=s16,ac=2,codec=CODEC_ID_MP3,ab=128000", 0, &node));
  const auto probe = RunTool({"ffprobe", "-v", "error", "-show_entries", "stream=codec_name,sample_rate,channels",
                              "-of", "csv=p=0", out.toStdString()});
  EXPECT_EQ(probe.out, "mp3,48000,2\n");
  const auto decoded = FfmpegDecode(out, {"-f", "s16le"});
  // One second at 48 kHz, whole: the last partial frame is encoded too.
  EXPECT_GE(decoded.size() / 4, 48000u);
  EXPECT_FALSE(item.CancelEncoding());

  int events = 0;
  // The handler cancels on its first call through the reference argument, which makes Encode
  // return false.
  item.OnMP3ConversionProgress = [&](TAudioSourceItem&, long double, bool& cancelled, void*) {
    ++events;
    cancelled = true;
  };
  EXPECT_FALSE(item.Encode(out, "ar=48000,sample_fmt=s16,ac=2,codec=CODEC_ID_MP3,ab=128000", 0, &node));
  EXPECT_GE(events, 1);
  // The earlier successful run left a file at this path, so its absence shows that a cancelled run
  // removes its output.
  EXPECT_FALSE(QFile::exists(out));
}

}  // namespace
