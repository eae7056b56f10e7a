/*
 * Supplies both ends of an encoder test. TPcmSource computes a known signal and deals it out
 * through an audio handler; after the encode, ffprobe describes the file and ffmpeg decodes it to
 * samples, which the SNR functions compare with the source. Lossy codecs that shift the signal
 * need the delayed variant, as SnrDb compares index by index.
 */
#include "mediaio/encode/tests/EncodeTestSupport.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <numbers>

#include "tests/support/RunTool.h"
#include "tests/support/TestEnvironment.h"

namespace fenwix::test {

TPcmSource::TPcmSource(int rate_, int channels_, double seconds) : rate(rate_), channels(channels_) {
  const auto frames = static_cast<int64_t>(std::llround(seconds * rate));
  samples.resize(static_cast<size_t>(frames * channels));
  for (int64_t n = 0; n < frames; ++n)
    for (int c = 0; c < channels; ++c) {
      const double t = static_cast<double>(n) / rate;
      // The amplitudes add up to 0.6, so a sample stays within about 19 660 and fits int16_t. The
      // first sine is 440 Hz in channel 0 and about 587 Hz in channel 1, so swapped channels show
      // up.
      const double v = 0.35 * std::sin(2 * std::numbers::pi * 440 * (1 + c / 3.0) * t) +
                       0.25 * std::sin(2 * std::numbers::pi * 1250 * t);
      samples[static_cast<size_t>(n * channels + c)] = static_cast<int16_t>(std::lround(v * 32767));
    }
}

// The handler keeps a pointer to this source, which must outlive it and stay in place. On entry
// size is the room in bytes, on return the bytes given: one second of 48 kHz stereo in 4608-byte
// frames ends with 3072 bytes. Once the samples run out, have is false and size 0.
TV3EncAudioEvent TPcmSource::Handler() {
  return [this](TAvEncoderBase*, Tchapter*, TFFmpegOutputStream*, uint8_t* buffer, int& size, bool& have) {
    const size_t wanted = static_cast<size_t>(size) / sizeof(int16_t);
    const size_t n = std::min(wanted, samples.size() - position);
    std::memcpy(buffer, samples.data() + position, n * sizeof(int16_t));
    position += n;
    size = static_cast<int>(n * sizeof(int16_t));
    have = n > 0;
  };
}

void AddAudioStream(TAvEncoderBase& encoder, const QString& codec, const QStringList& options) {
  TFFmpegOutputStream* s = encoder.streams().Add();
  s->Setcodec_type(AVMEDIA_TYPE_AUDIO);
  s->Setcodec_id(codec);
  s->Setoptions(options);
}

QJsonObject Ffprobe(const std::filesystem::path& file) {
  const auto r = RunTool({"ffprobe", "-v", "error", "-show_streams", "-show_format", "-of", "json", file.string()});
  EXPECT_EQ(r.code, 0) << r.err;
  return QJsonDocument::fromJson(QByteArray::fromStdString(r.out)).object();
}

std::vector<int16_t> FfmpegS16(const std::filesystem::path& file, int audio_stream) {
  const std::filesystem::path raw = MakeTempDir("pcm") / "out.raw";
  // The map counts audio streams alone, so 0:a:0 is the first audio stream even when video
  // precedes it.
  const auto r = RunTool({"ffmpeg", "-v", "error", "-y", "-i", file.string(), "-map",
                          "0:a:" + std::to_string(audio_stream), "-f", "s16le", raw.string()});
  EXPECT_EQ(r.code, 0) << r.err;
  std::ifstream in(raw, std::ios::binary);
  const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
  std::vector<int16_t> samples(bytes.size() / 2);
  std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
  return samples;
}

double SnrDb(const std::vector<int16_t>& reference, const std::vector<int16_t>& decoded, size_t from) {
  double signal = 0, noise = 0;
  for (size_t i = from; i < std::min(reference.size(), decoded.size()); ++i) {
    const double r = reference[i], d = decoded[i];
    signal += r * r;
    noise += (r - d) * (r - d);
  }
  // An error of a tenth of the signal gives 20 dB. Without any noise the quotient has no finite
  // value, so 200 stands for a perfect match; an empty overlap gives 200 too.
  return noise > 0 ? 10 * std::log10(signal / noise) : 200;
}

double DelayedSnrDb(const std::vector<int16_t>& reference, const std::vector<int16_t>& decoded, int channels,
                    int max_delay) {
  // The delay is found on a window past the start, then the SNR taken over everything.
  const size_t window = 4096 * static_cast<size_t>(channels), start = 8192 * static_cast<size_t>(channels);
  int best = 0;
  double best_error = -1;
  for (int d = 0; d <= max_delay; ++d) {
    // The shift covers whole frames, so channels stay paired: a delay of 3 in stereo skips 6
    // values.
    const size_t shift = static_cast<size_t>(d) * channels;
    // The limit grows with d, so no later delay can fit either. Clips under 12 288 frames stop at
    // once and are compared with no delay.
    if (start + window + shift > decoded.size() || start + window > reference.size()) break;
    double error = 0;
    for (size_t i = start; i < start + window; ++i) {
      const double e = static_cast<double>(reference[i]) - decoded[i + shift];
      error += e * e;
    }
    if (best_error < 0 || error < best_error) {
      best_error = error;
      best = d;
    }
  }
  const std::vector<int16_t> aligned(decoded.begin() + std::min(decoded.size(), static_cast<size_t>(best) * channels),
                                     decoded.end());
  return SnrDb(reference, aligned);
}

}  // namespace fenwix::test
