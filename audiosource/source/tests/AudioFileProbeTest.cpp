// The offer's header probe against ffprobe and against the full load on files ffmpeg
// made: the same duration and stream count, and no answer for what holds no audio.
#include <gtest/gtest.h>

#include <QFile>

#include "audiosource/source/AudioFileProbe.h"
#include "audiosource/source/tests/SourceFixtures.h"
#include "tests/support/RunTool.h"

namespace {

using namespace fenwix::test;

// Inputs for ffmpeg, generated by its lavfi sources. The picture lasts 3 seconds and the tone 2.5,
// so the clips made with -shortest end by the tone.
const QStringList kTone{"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=2.5"};
const QStringList kPicture{"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=3"};

// ffprobe's container duration in microseconds; -1 when it gives none.
int64_t FfprobeMicroseconds(const QString& file) {
  // The output format drops section wrappers and keys, which leaves the bare number to parse.
  const auto r = RunTool("ffprobe", {"-v", "error", "-show_entries", "format=duration", "-of",
                                     "default=noprint_wrappers=1:nokey=1", file});
  bool ok = false;
  const double seconds = QString::fromStdString(r.out).trimmed().toDouble(&ok);
  // "2.500000" gives 2500000. Text that is no number, such as "N/A", gives -1. Rounding keeps a
  // product just below a whole microsecond from losing one.
  return ok ? qRound64(seconds * 1e6) : -1;
}

// Writes size bytes of a fixed pattern, so each run tests the same data: the bytes start 0, 138,
// 25. A size of 0 leaves an empty file.
QString Junk(const QString& name, qsizetype size) {
  QString path = SourceFixtureFolder() + "/" + name;
  QFile f(path);
  EXPECT_TRUE(f.open(QIODevice::WriteOnly));
  QByteArray noise(size, '\0');
  for (qsizetype i = 0; i < size; ++i) noise[i] = static_cast<char>(i * 7919 % 251);
  f.write(noise);
  return path;
}

}  // namespace

// The expected count is of audio streams: the clips also hold a picture and still expect 1, while
// two.mkv maps both tones and expects 2.
TEST(ProbeAudioDuration, AgreesWithFfprobeAndTheFullLoad) {
  const struct {
    const char* name;
    QStringList args;
    int streams;
  } rows[] = {
      {"tone.wav", kTone + QStringList{"-c:a", "pcm_s16le"}, 1},
      {"tone.mp3", kTone + QStringList{"-c:a", "libmp3lame", "-b:a", "128k"}, 1},
      {"tone.flac", kTone + QStringList{"-c:a", "flac"}, 1},
      {"clip.mp4", kPicture + kTone + QStringList{"-c:v", "mpeg4", "-c:a", "aac", "-shortest"}, 1},
      {"two.mkv",
       kTone + kTone + QStringList{"-map", "0:a", "-map", "1:a", "-c:a", "pcm_s16le", "-metadata:s:a:1", "title=b"}, 2},
      {"clip.mpg", kPicture + kTone + QStringList{"-c:v", "mpeg2video", "-c:a", "mp2", "-shortest"}, 1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const QString file = SourceFixture(row.name, row.args);
    int64_t duration = -1, full = -1;
    int streams = -1, fullStreams = -1;
    ASSERT_TRUE(ProbeAudioDuration(file, duration, streams));
    // Compared without tolerance, so the probe has to give the container's duration to the
    // microsecond, not an estimate.
    EXPECT_EQ(duration, FfprobeMicroseconds(file));
    EXPECT_EQ(streams, row.streams);
    ASSERT_TRUE(ProbeAudioFile(file, full, fullStreams));
    EXPECT_EQ(duration, full);
    EXPECT_EQ(streams, fullStreams);
  }
}

// Covers a readable file without audio, noise under two misleading extensions, an empty file and a
// missing one. Both the header probe and the full load must refuse them.
TEST(ProbeAudioDuration, NoAnswerForWhatHoldsNoAudio) {
  const struct {
    const char* what;
    QString file;
  } rows[] = {
      {"a video without audio", SourceFixture("silent.mp4", kPicture + QStringList{"-c:v", "mpeg4"})},
      {"data named as Video CD", Junk("noise.dat", 3000)},
      {"data named as a song", Junk("noise.mp3", 70000)},
      {"an empty file", Junk("empty.wav", 0)},
      {"no such file", SourceFixtureFolder() + "/missing.wav"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    // The start values are arbitrary; the return values are what is tested.
    int64_t duration = 7;
    int streams = 7;
    EXPECT_FALSE(ProbeAudioDuration(row.file, duration, streams));
    EXPECT_FALSE(ProbeAudioFile(row.file, duration, streams));
  }
}
