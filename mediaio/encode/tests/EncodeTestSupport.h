#pragma once
// What the encoder tests share: generated PCM handed to the encoder as its caller
// would, and FFmpeg's own reading of the files it writes.

#include <QJsonObject>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "mediaio/encode/AvEncoderBase.h"

namespace fenwix::test {

// Interleaved 16-bit samples: two sines (440 Hz and 1250 Hz, a third apart per channel).
struct TPcmSource {
  TPcmSource(int rate, int channels, double seconds);
  int rate, channels;
  std::vector<int16_t> samples;
  size_t position = 0;  // samples handed out so far

  int64_t Frames() const { return static_cast<int64_t>(samples.size()) / channels; }
  // An audio handler that gives the samples in order, the last frame short.
  TV3EncAudioEvent Handler();
};

// One audio stream of the codec with these option lines, written to file.
void AddAudioStream(TAvEncoderBase& encoder, const QString& codec, const QStringList& options);

QJsonObject Ffprobe(const std::filesystem::path& file);
// The file's audio stream decoded by ffmpeg as interleaved s16.
std::vector<int16_t> FfmpegS16(const std::filesystem::path& file, int audio_stream = 0);
// Signal to noise of decoded against reference, in dB, over the samples both have.
double SnrDb(const std::vector<int16_t>& reference, const std::vector<int16_t>& decoded, size_t from = 0);
// The same after dropping the decoder's leading samples (up to max_delay frames) that
// best line the two up; for codecs whose delay the container does not record.
double DelayedSnrDb(const std::vector<int16_t>& reference, const std::vector<int16_t>& decoded, int channels,
                    int max_delay);

}  // namespace fenwix::test
