// Files made by the ffmpeg program, opened through our file stream, against what
// ffprobe prints for them.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "foundation/streams/QelFileStream.h"
#include "media/ff/AvLibraries.h"
#include "media/registry/AvFormatInput.h"
#include "media/registry/AvStreamIO.h"
#include "tests/support/RunTool.h"
#include "tests/support/TestEnvironment.h"

namespace fs = std::filesystem;
using fenwix::test::RunTool;

namespace {

QString Q(const fs::path& p) { return QString::fromStdString(p.string()); }

// Six decimals, as ffprobe prints times: 44100 ticks of 1/44100 give "1.000000", and so do 1000000
// ticks of AV_TIME_BASE_Q.
QString Seconds(int64_t value, AVRational base) { return QString::number(value * av_q2d(base), 'f', 6); }

// GoogleTest makes a new fixture object for each test, so each gets a directory from its own
// MakeTempDir call. The libraries are loaded without the scaler, which these tests do not need.
class AvFormatInputTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(LoadAvLibraries(false)) << AvLoadError().toStdString(); }
  const fs::path dir = fenwix::test::MakeTempDir("media");
};

TEST_F(AvFormatInputTest, OpensWhatFfprobeOpensWithTheSameStreams) {
  const std::vector<std::string> audio = {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=1"};
  const std::vector<std::string> video = {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=1"};
  // One row for each file to make: the lavfi inputs that generate a second of sound or picture,
  // then the encoder options. The container follows from the file's extension, except in the last
  // row, where -f vob names it. That row has two inputs and so checks a file with a video and an
  // audio stream.
  const struct {
    const char* file;
    std::vector<std::string> inputs, codecs;
  } rows[] = {
      {"a.wav", audio, {"-c:a", "pcm_s16le"}},
      {"a.flac", audio, {"-c:a", "flac"}},
      {"a.mp3", audio, {"-c:a", "libmp3lame"}},
      {"a.ogg", audio, {"-c:a", "libvorbis"}},
      {"a.m4a", audio, {"-c:a", "aac"}},
      {"a.ac3", audio, {"-c:a", "ac3"}},
      {"a.mpg",
       {video[0], video[1], video[2], video[3], audio[0], audio[1], audio[2], audio[3]},
       {"-c:v", "mpeg2video", "-c:a", "mp2", "-f", "vob"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.file);
    const fs::path file = dir / row.file;
    std::vector<std::string> make = {"ffmpeg", "-v", "error", "-y"};
    make.insert(make.end(), row.inputs.begin(), row.inputs.end());
    make.insert(make.end(), row.codecs.begin(), row.codecs.end());
    make.push_back(file.string());
    const auto made = RunTool(make);
    // ASSERT rather than EXPECT: without the file the comparisons below would mean nothing.
    ASSERT_EQ(made.code, 0) << made.err;
    const auto probe =
        RunTool({"ffprobe", "-v", "error", "-show_streams", "-show_format", "-of", "json", file.string()});
    ASSERT_EQ(probe.code, 0) << probe.err;
    const QJsonObject expected = QJsonDocument::fromJson(QByteArray::fromStdString(probe.out)).object();
    const QJsonArray streams = expected[QStringLiteral("streams")].toArray();

    const TAvFormatInput input(Q(file));
    AVFormatContext* ctx = input.Context();
    ASSERT_EQ(ctx->nb_streams, static_cast<unsigned>(streams.size()));
    // The container's duration is in AV_TIME_BASE units, unlike the streams' durations, which use
    // each stream's own time base.
    EXPECT_EQ(Seconds(ctx->duration, AV_TIME_BASE_Q),
              expected[QStringLiteral("format")][QStringLiteral("duration")].toString());
    for (unsigned i = 0; i < ctx->nb_streams; ++i) {
      const AVStream* st = ctx->streams[i];
      const QJsonObject s = streams[static_cast<int>(i)].toObject();
      EXPECT_EQ(QString::fromLatin1(avcodec_get_name(st->codecpar->codec_id)),
                s[QStringLiteral("codec_name")].toString());
      if (st->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
        // ffprobe writes the sample rate as a JSON string but channels, width and height as
        // numbers, hence the different conversions.
        EXPECT_EQ(QString::number(st->codecpar->sample_rate), s[QStringLiteral("sample_rate")].toString());
        EXPECT_EQ(st->codecpar->ch_layout.nb_channels, s[QStringLiteral("channels")].toInt());
      } else {
        EXPECT_EQ(st->codecpar->width, s[QStringLiteral("width")].toInt());
        EXPECT_EQ(st->codecpar->height, s[QStringLiteral("height")].toInt());
      }
      const QString base = QStringLiteral("%1/%2").arg(st->time_base.num).arg(st->time_base.den);
      EXPECT_EQ(base, s[QStringLiteral("time_base")].toString());
      // ffprobe leaves the field out when a stream's duration is unknown, so its absence must
      // match AV_NOPTS_VALUE.
      if (s.contains(QStringLiteral("duration")))
        EXPECT_EQ(Seconds(st->duration, st->time_base), s[QStringLiteral("duration")].toString());
      else
        EXPECT_EQ(st->duration, AV_NOPTS_VALUE);
    }
  }
}

// The constructor must throw the type that fits the cause: an I/O error when the file cannot be
// opened, bad input when it opens but no demuxer takes it.
TEST_F(AvFormatInputTest, BadFilesAreClearErrors) {
  EXPECT_THROW(TAvFormatInput(Q(dir / "missing.wav")), EQelIoError);
  const fs::path junk = dir / "junk.bin";
  // The temporary stream closes at the end of the statement, so all 3000 bytes are written before
  // the file is opened.
  std::ofstream(junk) << std::string(3000, '\x7f');
  EXPECT_THROW(TAvFormatInput(Q(junk)), EQelBadInput);
  // Here the name suggests a format but there are no bytes, so the extension alone must not be
  // enough.
  std::ofstream(dir / "empty.wav").close();
  EXPECT_THROW(TAvFormatInput(Q(dir / "empty.wav")), EQelBadInput);
}

// Calls the companion hooks directly with paths that must pass and paths that must be refused.
TEST_F(AvFormatInputTest, CompanionFilesOnlyBesideTheMainFileAndOnlyForReading) {
  const auto made =
      RunTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=duration=0.2", (dir / "main.wav").string()});
  ASSERT_EQ(made.code, 0) << made.err;
  fs::create_directories(dir / "other");
  std::ofstream(dir / "beside.txt") << "x";
  std::ofstream(dir / "other" / "far.txt") << "x";
  const TAvFormatInput input(Q(dir / "main.wav"));
  AVFormatContext* ctx = input.Context();
  // The expected result of each open. A path through other/.. passes because it leads back to the
  // main file's folder, while other/far.txt is refused although it lies below that folder. A
  // missing file beside the main one gives ENOENT; the refusals give EPERM, whether for a write
  // flag, another folder, a bare relative name or a URL.
  const struct {
    fs::path url;
    int flags, result;
  } rows[] = {
      {dir / "beside.txt", AVIO_FLAG_READ, 0},
      {dir / "other" / ".." / "beside.txt", AVIO_FLAG_READ, 0},
      {dir / "absent.txt", AVIO_FLAG_READ, AVERROR(ENOENT)},
      {dir / "beside.txt", AVIO_FLAG_WRITE, AVERROR(EPERM)},
      {dir / "new.txt", AVIO_FLAG_READ_WRITE, AVERROR(EPERM)},
      {dir / "other" / "far.txt", AVIO_FLAG_READ, AVERROR(EPERM)},
      {dir / ".." / "x", AVIO_FLAG_READ, AVERROR(EPERM)},
      {"beside.txt", AVIO_FLAG_READ, AVERROR(EPERM)},
      {"http://127.0.0.1/x", AVIO_FLAG_READ, AVERROR(EPERM)},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.url.string());
    AVIOContext* pb = nullptr;
    // Goes through the pointers in the context, so it also checks that the input installed its
    // hooks there.
    EXPECT_EQ(ctx->io_open(ctx, &pb, row.url.string().c_str(), row.flags, nullptr), row.result);
    if (row.result == 0) {
      ASSERT_NE(pb, nullptr);
      // Reading the byte shows that the returned context really serves the companion's content.
      EXPECT_EQ(avio_r8(pb), 'x');
      EXPECT_EQ(ctx->io_close2(ctx, pb), 0);
    }
  }
  // The refused read-write open must not have created the file on its way.
  EXPECT_FALSE(fs::exists(dir / "new.txt"));
}

// Checks the callbacks with offsets beyond 32 bits, without a demuxer.
TEST_F(AvFormatInputTest, ByteIoOverALargeSparseFile) {
  const fs::path file = dir / "sparse.bin";
  const int64_t size = 5LL << 30;
  {
    const int fd = ::open(file.c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    // Extending by ftruncate leaves a hole, so on file systems with sparse files the 5 GiB take
    // almost no disk space.
    ASSERT_EQ(::ftruncate(fd, size), 0);
    ::close(fd);
  }
  TAvStreamIO io(TQelFileStream::Create_to_read(Q(file)), false);
  // The callbacks cast this pointer back to TAvStreamIO, so it must be the object's address, not
  // its context's.
  void* opaque = &io;
  // 4294979641, which is 12345 past 4 GiB: an offset cut to 32 bits would land on 12345 and fail
  // the next check.
  const int64_t far = (4LL << 30) + 12345;
  EXPECT_EQ(TAvStreamIO::Seek(opaque, far, SEEK_SET | AVSEEK_FORCE), far);
  EXPECT_EQ(TAvStreamIO::Seek(opaque, 0, AVSEEK_SIZE), size);
  EXPECT_EQ(io.Stream().GetPosition(), far);  // the size query did not move
  // 77 is none of the whence values the callback knows.
  EXPECT_EQ(TAvStreamIO::Seek(opaque, 0, 77), -1);
  EXPECT_EQ(TAvStreamIO::Seek(opaque, -2, SEEK_END), size - 2);
  uint8_t buffer[8];
  // Two bytes remain after the seek to size - 2, so a request for 8 gives 2. The next read finds
  // nothing and must answer AVERROR_EOF instead of 0.
  EXPECT_EQ(TAvStreamIO::Read(opaque, buffer, 8), 2);
  EXPECT_EQ(TAvStreamIO::Read(opaque, buffer, 8), AVERROR_EOF);
}

}  // namespace
