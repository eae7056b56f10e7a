// The audio source item: the audio-CD profile against ffmpeg's own conversion, the
// chain recipes, stream choice, reads in sector steps, tags and failed loads.
#include <gtest/gtest.h>

#include <QFile>
#include <cmath>

#include "audio/core/AudioProcessor.h"
#include "audio/source/AudioSourceItem.h"
#include "audio/source/tests/SourceFixtures.h"

namespace {

using namespace fenwix::test;

constexpr int kSector = 2352;

QString Sine(const QString& name, int rate, int channels, const QStringList& codec, double seconds = 1.0) {
  QStringList args{"-f", "lavfi", "-i",
                   QString("sine=frequency=1000:sample_rate=%1:duration=%2").arg(rate).arg(seconds), "-ac",
                   QString::number(channels)};
  args << codec;
  return SourceFixture(name, args);
}

std::vector<uint8_t> ReadAll(TAudioSourceItem& item, std::vector<int>* sizes = nullptr) {
  std::vector<uint8_t> out;
  std::vector<uint8_t> sector(kSector);
  for (;;) {
    const int n = item.Read(sector.data(), kSector);
    if (sizes) sizes->push_back(n);
    if (n <= 0) break;
    out.insert(out.end(), sector.begin(), sector.begin() + n);
  }
  return out;
}

struct Diff {
  int maxAbs = 0;
  double rms = 0;
};

Diff Compare(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  const size_t n = std::min(a.size(), b.size()) / 2;
  Diff d;
  double sum = 0;
  for (size_t i = 0; i < n; ++i) {
    const int x = static_cast<int16_t>(a[2 * i] | (a[2 * i + 1] << 8));
    const int y = static_cast<int16_t>(b[2 * i] | (b[2 * i + 1] << 8));
    d.maxAbs = std::max(d.maxAbs, std::abs(x - y));
    sum += double(x - y) * (x - y);
  }
  d.rms = n ? std::sqrt(sum / n) : 0;
  return d;
}

TEST(AudioSourceItem, CdProfileAgainstFfmpeg) {
  struct Case {
    const char* name;
    int rate, channels;
    QStringList codec;
    int maxAbs;     // largest sample difference allowed, -1: not compared
    double maxRms;  // and its root mean square
  };
  // Resampled sources differ from libswresample by the filters' design; mono and 5.1
  // sources by the mixer's levels (mono reaches both sides 3 dB down, ffmpeg copies it).
  const Case cases[] = {
      {"s44.wav", 44100, 2, {"-c:a", "pcm_s16le"}, 0, 0},
      {"s44.flac", 44100, 2, {"-c:a", "flac"}, 0, 0},
      {"s44.mp3", 44100, 2, {"-c:a", "libmp3lame"}, 1, 1},
      {"s44.ogg", 44100, 2, {"-c:a", "libvorbis"}, 1, 1},
      {"m44.wav", 44100, 1, {"-c:a", "pcm_s16le"}, -1, 0},
      {"s22.wav", 22050, 2, {"-c:a", "pcm_s16le"}, 400, 2.0},
      {"s32.wav", 32000, 2, {"-c:a", "pcm_s16le"}, 400, 2.0},
      {"s48.wav", 48000, 2, {"-c:a", "pcm_s16le"}, 400, 2.0},
      {"s96.wav", 96000, 2, {"-c:a", "pcm_s16le"}, 400, 2.0},
      {"c51.ac3", 48000, 6, {"-c:a", "ac3"}, -1, 0},
  };
  for (const Case& c : cases) {
    const QString file = Sine(c.name, c.rate, c.channels, c.codec);
    TAudioSourceItem item;
    item.SetOutputProfile("ar=44100,sample_fmt=s16,ac=2");
    ASSERT_TRUE(item.Load(file, false)) << c.name;
    const auto ours = ReadAll(item);
    const auto theirs = FfmpegDecode(file, {"-ar", "44100", "-ac", "2", "-f", "s16le"});
    const Diff d = Compare(ours, theirs);
    const int64_t frames = static_cast<int64_t>(ours.size() / 4);
    // The container's duration for PCM; for coded sources that of ffmpeg's decode
    // (an MP3's duration counts the encoder's padding, an Ogg's the last granule).
    const bool pcm = QString(c.name).endsWith(".wav");
    const int64_t expected = pcm ? std::llround(item.Duration() * 44100.0 / 1e6) : int64_t(theirs.size() / 4);
    std::printf("%-9s ours %lld frames, ffmpeg %lld, duration x 44100 = %lld, max |diff| %d, rms %.2f\n", c.name,
                static_cast<long long>(frames), static_cast<long long>(theirs.size() / 4),
                static_cast<long long>(expected), d.maxAbs, d.rms);
    if (c.maxAbs >= 0) {
      EXPECT_LE(d.maxAbs, c.maxAbs) << c.name;
      EXPECT_LE(d.rms, c.maxRms) << c.name;
    }
    EXPECT_LE(std::llabs(frames - expected), c.rate == 44100 ? 0 : 1) << c.name;
  }
}

}  // namespace
