// Decoders and parsers from the registry: FFmpeg's, reached through our interfaces, give
// what the ffmpeg program gives for the same file; own ones take their place by order.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>
#include <QStringList>

#include <filesystem>

#include "media/ff/AvLibraries.h"
#include "media/ff/AvOwners.h"
#include "media/registry/AvComponents.h"
#include "media/registry/AvFormatInput.h"
#include "media/registry/AvRegistry.h"
#include "tests/support/RunTool.h"
#include "tests/support/TestEnvironment.h"

namespace fs = std::filesystem;
using fenwix::test::RunTool;

namespace {

// Starts from FFmpeg's components alone and clears the registry at the end of the scope. The
// constructor uses EXPECT because a fatal ASSERT cannot return from a constructor.
struct TAppliedRegistry {
  TAppliedRegistry() {
    ClearAvRegistrations();
    EXPECT_TRUE(ApplyAvRegistrations(true, false)) << AvLoadError().toStdString();
  }
  ~TAppliedRegistry() { ClearAvRegistrations(); }
};

struct DecodedFrame {
  int64_t samples;
  QByteArray md5;
};

// The frame's samples interleaved, as a packed PCM codec would store them.
QByteArray Packed(const AVFrame& f) {
  const auto fmt = static_cast<AVSampleFormat>(f.format);
  const int bytes = av_get_bytes_per_sample(fmt);
  const int channels = f.ch_layout.nb_channels;
  // A packed format keeps all channels in the first plane, so one copy is enough: 1152 samples of
  // 16-bit stereo are 2 * 2 * 1152 = 4608 bytes.
  if (!av_sample_fmt_is_planar(fmt))
    return QByteArray(reinterpret_cast<const char*>(f.extended_data[0]), qsizetype{bytes} * channels * f.nb_samples);
  // Planar input is woven together sample by sample: left 0, right 0, left 1, right 1 and so on.
  QByteArray out;
  for (ptrdiff_t i = 0; i < f.nb_samples; ++i)
    for (int c = 0; c < channels; ++c) out.append(reinterpret_cast<const char*>(f.extended_data[c]) + i * bytes, bytes);
  return out;
}

// Every frame of the file's first stream through OpenDecoder, drained at the end.
std::vector<DecodedFrame> DecodeAll(const fs::path& file, DecodedParams& params) {
  const TAvFormatInput input(QString::fromStdString(file.string()));
  const AVStream* st = input.Context()->streams[0];
  DecoderOptions options;
  options.pkt_timebase = st->time_base;
  auto decoder = OpenDecoder(st->codecpar->codec_id, *st->codecpar, options);
  EXPECT_NE(decoder, nullptr);
  // ASSERT cannot be used in a function that returns a value, so a missing decoder is reported
  // above and ends the function here with no frames.
  if (!decoder) return {};
  params = decoder->params();
  std::vector<DecodedFrame> frames;
  TAvPacketPtr packet = MakeAvPacket();
  TAvFramePtr frame = MakeAvFrame();
  // Collects frames until the decoder stops and returns the code that stopped it, so the caller
  // can tell a decoder that wants more input from one that has finished.
  const auto drain = [&] {
    int err;
    while ((err = decoder->receive(frame.get())) == 0) {
      frames.push_back({frame->nb_samples, QCryptographicHash::hash(Packed(*frame), QCryptographicHash::Md5).toHex()});
      av_frame_unref(frame.get());
    }
    return err;
  };
  while (av_read_frame(input.Context(), packet.get()) >= 0) {
    if (packet->stream_index == 0) {
      EXPECT_EQ(decoder->send(packet.get()), 0);
      // EAGAIN means that the decoder is empty and waits for input. That is what allows the next
      // send to be expected to return 0 and not to be refused.
      EXPECT_EQ(drain(), AVERROR(EAGAIN));
    }
    // Packets of other streams are skipped but still have to be released before the next read.
    av_packet_unref(packet.get());
  }
  // Null marks the end of input. Frames held back come out now, and the drain then ends with
  // AVERROR_EOF instead of EAGAIN.
  EXPECT_EQ(decoder->send(nullptr), 0);
  EXPECT_EQ(drain(), AVERROR_EOF);
  return frames;
}

// Names the PCM encoder that stores samples as Packed lays them out. Planar formats are first
// mapped to their packed twins, so both planar and packed float give pcm_f32le. The names are
// little-endian, so the hashes match where samples in memory are little-endian as well.
const char* PcmFor(AVSampleFormat fmt) {
  switch (av_get_packed_sample_fmt(fmt)) {
    case AV_SAMPLE_FMT_U8: return "pcm_u8";
    case AV_SAMPLE_FMT_S16: return "pcm_s16le";
    case AV_SAMPLE_FMT_S32: return "pcm_s32le";
    case AV_SAMPLE_FMT_FLT: return "pcm_f32le";
    default: return "pcm_f64le";
  }
}

TEST(OpenDecoder, FfmpegDecodersGiveWhatFramemd5Prints) {
  const TAppliedRegistry fresh;
  const fs::path dir = fenwix::test::MakeTempDir("decode");
  const struct {
    const char* file;
    const char* codec;
  } rows[] = {{"a.wav", "pcm_s16le"}, {"a.flac", "flac"}, {"a.mp3", "libmp3lame"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.file);
    const fs::path file = dir / row.file;
    const auto made =
        RunTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                 "sine=frequency=440:sample_rate=44100:duration=1.3", "-ac", "2", "-c:a", row.codec, file.string()});
    // The tone lasts 1.3 s, or 57330 samples at 44100 Hz. That is no multiple of the 1152 samples
    // in an MP3 frame, so the end of the stream is not a round case.
    ASSERT_EQ(made.code, 0) << made.err;
    DecodedParams params;
    const std::vector<DecodedFrame> frames = DecodeAll(file, params);
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(params.sample_rate, 44100);
    EXPECT_EQ(params.channels, 2);

    // The same decoder in the ffmpeg program, its frames stored as packed PCM.
    const auto md5 = RunTool({"ffmpeg", "-v", "error", "-c:a", params.name, "-i", file.string(), "-c:a",
                              PcmFor(params.sample_fmt), "-f", "framemd5", "-"});
    // The run above names the decoder by params.name ahead of -i, so that the program does not
    // choose another one for the same codec.
    ASSERT_EQ(md5.code, 0) << md5.err;
    std::vector<DecodedFrame> expected;
    for (const QString& line : QString::fromStdString(md5.out).split(u'\n', Qt::SkipEmptyParts)) {
      if (line.startsWith(u'#')) continue;
      const QStringList f = line.split(u',');
      // A framemd5 line holds stream, dts, pts, duration, size and hash. With a time base of one
      // sample, the duration in f[3] is the number of samples, such as 1152. The ASSERT keeps f[3]
      // and f[5] in range.
      ASSERT_EQ(f.size(), 6) << line.toStdString();
      expected.push_back({f[3].trimmed().toLongLong(), f[5].trimmed().toLatin1()});
    }
    // Has to be fatal, since the loop below indexes both lists with one counter.
    ASSERT_EQ(frames.size(), expected.size());
    int64_t samples = 0, expected_samples = 0;
    for (size_t i = 0; i < frames.size(); ++i) {
      EXPECT_EQ(frames[i].samples, expected[i].samples) << "frame " << i;
      EXPECT_EQ(frames[i].md5, expected[i].md5) << "frame " << i;
      samples += frames[i].samples;
      expected_samples += expected[i].samples;
    }
    EXPECT_EQ(samples, expected_samples);
  }
}

// An own decoder that opens when told to.
class TOwnDecoder : public IDecoder {
 public:
  explicit TOwnDecoder(bool opens) : FOpens(opens) {}
  // The refusal is an ordinary error code, after which OpenDecoder has to move on to the next
  // entry in the list.
  int open(const AVCodecParameters&, const DecoderOptions&) override { return FOpens ? 0 : AVERROR_INVALIDDATA; }
  int send(const AVPacket*) override { return 0; }
  int receive(AVFrame*) override { return AVERROR(EAGAIN); }
  void flush() override {}
  void close() override {}
  const DecodedParams& params() const override { return FParams; }

 private:
  bool FOpens;
  // The name is what the test reads back to see which decoder was opened.
  DecodedParams FParams{"own"};
};

TAvComponent OwnDecoder(AVCodecID id, bool opens) {
  TAvComponent c{EFFMPEG_REGISTER_TYPE::FFRT_CODEC, opens ? "own" : "own, refusing", {id}};
  // The factory captures opens by value, so it stays valid after this function returns, and it
  // makes a new decoder on each call.
  c.make_decoder = [opens] { return std::make_unique<TOwnDecoder>(opens); };
  return c;
}

TEST(OpenDecoder, TheFirstDecoderThatOpensWinsInRegistryOrder) {
  // A codec FFmpeg 5.1 knows but cannot decode.
  const AVCodecID undecodable = AV_CODEC_ID_SMV;
  // The libraries are loaded at run time, so this has to come before the direct call to
  // avcodec_find_decoder. That call confirms the premise of the last two rows: FFmpeg offers no
  // decoder for this codec.
  ASSERT_TRUE(LoadAvLibraries(false));
  ASSERT_EQ(avcodec_find_decoder(undecodable), nullptr);
  const TAvComponent ownFirst = OwnDecoder(AV_CODEC_ID_PCM_S16LE, true);
  const TAvComponent refusingFirst = OwnDecoder(AV_CODEC_ID_PCM_S16LE, false);
  const TAvComponent ownLast = OwnDecoder(AV_CODEC_ID_PCM_S16LE, true);
  const TAvComponent ownOnly = OwnDecoder(undecodable, true);
  // The rows cover an own decoder that comes first and opens, one that refuses and gives way to
  // FFmpeg's, a later own one that FFmpeg's precedes, an own one that stands alone, and a codec
  // with no decoder at all.
  const struct {
    std::vector<std::pair<const TAvComponent*, bool>> registered;  // record, first
    AVCodecID id;
    const char* opened;  // null: none opens
  } rows[] = {
      {{{&ownFirst, true}}, AV_CODEC_ID_PCM_S16LE, "own"},
      {{{&refusingFirst, true}}, AV_CODEC_ID_PCM_S16LE, "pcm_s16le"},
      {{{&refusingFirst, true}, {&ownLast, false}}, AV_CODEC_ID_PCM_S16LE, "pcm_s16le"},
      {{{&ownOnly, false}}, undecodable, "own"},
      {{}, undecodable, nullptr},
  };
  AVCodecParameters* par = avcodec_parameters_alloc();
  par->codec_type = AVMEDIA_TYPE_AUDIO;
  // FFmpeg's PCM decoder does not open without a channel count, so the rows that expect pcm_s16le
  // depend on the layout set below.
  par->sample_rate = 8000;
  av_channel_layout_default(&par->ch_layout, 1);
  for (const auto& row : rows) {
    // Made anew for each row, so no record carries over to the next. It is also destroyed before
    // the records, which are declared outside the loop and registered by reference.
    const TAppliedRegistry fresh;
    for (const auto& [record, first] : row.registered) RegisterAvComponent(*record, first);
    par->codec_id = row.id;
    const auto decoder = OpenDecoder(row.id, *par, {});
    SCOPED_TRACE(testing::Message() << avcodec_get_name(row.id) << " with " << row.registered.size() << " own");
    if (!row.opened) {
      EXPECT_EQ(decoder, nullptr);
      continue;
    }
    ASSERT_NE(decoder, nullptr);
    EXPECT_STREQ(decoder->params().name, row.opened);
  }
  avcodec_parameters_free(&par);
}

// Takes all input and never yields a frame. The test looks only at its type, to see which parser
// FindParser chose.
class TOwnParser : public IParser {
 public:
  int parse(ParsedParams&, const uint8_t**, int* out_size, const uint8_t*, int in_size) override {
    *out_size = 0;
    return in_size;
  }
};

// FFmpeg's MP3 parser, fed a raw MP3 in awkward pieces, finds the frames that ffprobe lists.
TEST(FindParser, OwnFirstElseFfmpegsWhichSplitsFramesAsFfprobeDoes) {
  const TAppliedRegistry fresh;
  EXPECT_EQ(FindParser(AV_CODEC_ID_NONE), nullptr);
  const fs::path file = fenwix::test::MakeTempDir("parse") / "raw.mp3";
  // The Xing header and the ID3v2 tag are turned off so that the file holds nothing but audio
  // frames, and the parser's frames can match the packets of ffprobe one to one.
  const auto made =
      RunTool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "sine=frequency=330:sample_rate=44100:duration=0.7",
               "-c:a", "libmp3lame", "-write_xing", "0", "-id3v2_version", "0", file.string()});
  ASSERT_EQ(made.code, 0) << made.err;
  const auto probe =
      RunTool({"ffprobe", "-v", "error", "-show_entries", "packet=size", "-of", "csv=p=0", file.string()});
  ASSERT_EQ(probe.code, 0) << probe.err;
  std::vector<int> expected;
  for (const QString& s : QString::fromStdString(probe.out).split(u'\n', Qt::SkipEmptyParts))
    expected.push_back(s.toInt());

  auto parser = FindParser(AV_CODEC_ID_MP3);
  ASSERT_NE(parser, nullptr);
  ASSERT_EQ(dynamic_cast<TOwnParser*>(parser.get()), nullptr);
  QFile f(QString::fromStdString(file.string()));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray bytes = f.readAll();
  std::vector<int> sizes;
  ParsedParams params;
  int rate = 0;
  // Feeds one piece and returns how many bytes were used. A piece may complete no frame, and then
  // out_size stays 0 and nothing is recorded.
  const auto take = [&](const uint8_t* in, int size) {
    const uint8_t* out = nullptr;
    int out_size = 0;
    const int used = parser->parse(params, &out, &out_size, in, size);
    if (out_size > 0) sizes.push_back(out_size);
    rate = params.sample_rate;
    return used;
  };
  // The piece sizes run 1, 114, 227 and on up to 1018, then 1018 % 997 + 113 = 134, so frame
  // borders fall at changing places within the pieces.
  for (qsizetype at = 0, piece = 1; at < bytes.size(); piece = piece % 997 + 113) {
    const int n = static_cast<int>(std::min<qsizetype>(piece, bytes.size() - at));
    const int used = take(reinterpret_cast<const uint8_t*>(bytes.constData()) + at, n);
    // Guards the loop, which would not advance on 0. The parser may use less than it was given;
    // the rest is offered again from the new position.
    ASSERT_GT(used, 0);
    at += used;
  }
  take(nullptr, 0);  // the last frame
  EXPECT_EQ(sizes, expected);
  EXPECT_EQ(rate, 44100);

  const TAvComponent own{
      EFFMPEG_REGISTER_TYPE::FFRT_PARSER,           "own mpegaudio", {AV_CODEC_ID_MP3}, true, nullptr,
      [] { return std::make_unique<TOwnParser>(); }};
  // Registered as first after the registry was applied, so it has to move ahead of FFmpeg's
  // parser, which the same lookup returned earlier.
  RegisterAvComponent(own, true);
  EXPECT_NE(dynamic_cast<TOwnParser*>(FindParser(AV_CODEC_ID_MP3).get()), nullptr);
}

}  // namespace
