// The run of an encode: events, cancel, skipped frames, failed frames and streams that
// cannot open, on real encoders and muxers.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QtEndian>

#include "mediaio/encode/AvEncoderBase.h"
#include "mediaio/encode/tests/EncodeTestSupport.h"
#include "media/ff/AvLibraries.h"
#include "tests/support/QtPath.h"
#include "tests/support/TestEnvironment.h"

namespace fs = std::filesystem;
using namespace fenwix::test;

namespace {

// An MP3 frame at this rate holds 1152 samples, or 24 ms; the frame counts and durations expected
// by the MP3 tests rest on that.
const QStringList kMp3Profile{"ar=48000", "sample_fmt=s16", "ac=2", "codec=CODEC_ID_MP3", "ab=160000"};

// Refuses the frame with the given number; the seam tests use to make an encoder fail.
class TFailingStream : public TFFmpegOutputStream {
 public:
  using TFFmpegOutputStream::TFFmpegOutputStream;
  // Counted from 0 over the frames sent; -1 matches none, so by default nothing fails.
  int fail_at = -1;

 protected:
  // A flush passes a null frame, which is neither counted nor refused. The refused frame is
  // counted, so the number matches once and the frames after it go through.
  int SendFrame(const AVFrame* frame) override {
    if (frame && sent_++ == fail_at) return AVERROR(EINVAL);
    return TFFmpegOutputStream::SendFrame(frame);
  }

 private:
  int sent_ = 0;
};

// The factory makes streams().Add() create TFailingStream items, which is what permits a test to
// cast an item to that class.
class TFailingEncoder : public TAvEncoderBase {
 public:
  TFailingEncoder() : TAvEncoderBase([](TCollection& c) { return std::make_unique<TFailingStream>(&c); }) {}
};

class EncoderRunTest : public testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so no test goes on without the FFmpeg
  // libraries.
  void SetUp() override {
    ASSERT_TRUE(LoadAvLibraries(false)) << AvLoadError().toStdString();
    dir = MakeTempDir("run");
  }
  fs::path dir;
};

}  // namespace

// Cancels from inside the audio handler, where the encode is certain to be running. The frame in
// progress is still finished, and the closing events still arrive although encode returns false.
TEST_F(EncoderRunTest, CancelEndsWithAShorterValidFileAndFalseAfterTheEventsInOrder) {
  TAvEncoderBase encoder;
  const fs::path out = dir / "cancel.mp3";
  encoder.Setfile_name(Q(out));
  AddAudioStream(encoder, QStringLiteral("CODEC_ID_MP3"), kMp3Profile);
  encoder.Setduration(10);
  TPcmSource source(48000, 2, 10);
  const TV3EncAudioEvent give = source.Handler();
  QStringList events;
  int64_t total_frames = 0;
  double stream_duration = 0;
  encoder.OnEncodingStart = [&](TAvEncoderBase*) { events << "start"; };
  encoder.OnEncodingInitialized = [&](TAvEncoderBase* e) {
    events << "initialized";
    total_frames = e->streams().Items(0)->total_frames();
    stream_duration = e->streams().Items(0)->duration();
  };
  encoder.OnAudio = [&](TAvEncoderBase* e, Tchapter* c, TFFmpegOutputStream* s, uint8_t* b, int& size, bool& have) {
    give(e, c, s, b, size, have);
    // The stream advances after its frame is handled, so 99 means the hundredth frame, and
    // current_frame ends at 100.
    if (s->current_frame() == 99) {
      EXPECT_TRUE(e->RequestCancel());
      EXPECT_FALSE(e->RequestCancel()) << "one pending at a time";
    }
  };
  encoder.OnEncodingCancelled = [&](TAvEncoderBase*) { events << "cancelled"; };
  encoder.OnLastFrameGenerated = [&](TAvEncoderBase*) { events << "last frame"; };
  encoder.OnEncodingEnd = [&](TAvEncoderBase* e) {
    events << "end";
    // The encode still counts as running inside its end event; encoding() turns false by the time
    // encode returns.
    EXPECT_TRUE(e->encoding());
  };

  EXPECT_FALSE(encoder.RequestCancel()) << "nothing runs yet";
  EXPECT_FALSE(encoder.encode());
  EXPECT_EQ(events, QStringList({"start", "initialized", "cancelled", "last frame", "end"}));
  EXPECT_FALSE(encoder.encoding());
  // 480 000 samples / 1152 = 416.67, rounded up to 417 frames. The duration covers whole frames:
  // 417 * 0.024 = 10.008 s, slightly more than the 10 s asked for.
  EXPECT_EQ(total_frames, 417);
  EXPECT_DOUBLE_EQ(stream_duration, 10.008);
  EXPECT_EQ(encoder.streams().Items(0)->current_frame(), 100);
  const QJsonObject probe = Ffprobe(out);
  EXPECT_EQ(probe[u"streams"][0][u"codec_name"].toString(), QStringLiteral("mp3"));
  // The encoder's delayed frames are not flushed after a cancel.
  EXPECT_NEAR(probe[u"format"][u"duration"].toString().toDouble(), 100 * 0.024, 4 * 0.024);
}

TEST_F(EncoderRunTest, AFrameWithoutAudioIsSkippedAndTheEncodeStillEndsAfterAllFrames) {
  TAvEncoderBase encoder;
  const fs::path out = dir / "skip.mp3";
  WriteFile(out, std::string(1 << 20, 'x'));  // an older file's tail must not stay behind
  encoder.Setfile_name(Q(out));
  AddAudioStream(encoder, QStringLiteral("CODEC_ID_MP3"), kMp3Profile);
  encoder.Setduration(1);
  TPcmSource source(48000, 2, 1);
  const TV3EncAudioEvent give = source.Handler();
  int calls = 0;
  encoder.OnAudio = [&](TAvEncoderBase* e, Tchapter* c, TFFmpegOutputStream* s, uint8_t* b, int& size, bool& have) {
    // Calls count from 0, so the second, fourth and later even-numbered frames are withheld. The
    // source isn't advanced for those: the 21 frames given take 24 192 of its 48 000 sample
    // frames, so each one is full.
    if (calls++ % 2)
      have = false;
    else
      give(e, c, s, b, size, have);
  };
  int64_t progress_calls = 0, last_current = -1, last_total = 0;
  encoder.OnProgress = [&](TAvEncoderBase*, int64_t current, int64_t total, int64_t, int64_t, int64_t) {
    ++progress_calls;
    last_current = current;
    last_total = total;
  };
  EXPECT_TRUE(encoder.encode());
  EXPECT_EQ(calls, 42);  // 48 000 samples in 1152-sample frames, the last one short
  // Skipped frames report progress too, so the count matches the calls of the audio handler.
  EXPECT_EQ(progress_calls, 42);
  // The last report carries the frame's index from 0, hence 41 against a total of 42.
  EXPECT_EQ(last_current, 41);
  EXPECT_EQ(last_total, 42);
  EXPECT_NEAR(static_cast<double>(FfmpegS16(out).size()), 21 * 1152 * 2, 1152 * 2);
  // 21 frames of 480 bytes at 160 kbit/s make about 10 KB, while a file that kept its old length
  // would still have 1 MiB.
  EXPECT_LT(fs::file_size(out), 30000u);
}

// The per-sample codecs take 80-sample frames. 16-bit PCM comes back bit for bit; the
// big-endian kind is muxed as the caller delivered it, already in its byte order.
TEST_F(EncoderRunTest, PcmIsEncodedInFramesOf80SamplesAndDecodesToTheSameSamples) {
  for (const bool big_endian : {false, true}) {
    SCOPED_TRACE(big_endian);
    TAvEncoderBase encoder;
    const fs::path out = dir / (big_endian ? "pcm-be.mkv" : "pcm.mkv");
    encoder.Setfile_name(Q(out));
    AddAudioStream(encoder, big_endian ? QStringLiteral("pcm_s16be") : QStringLiteral("pcm_s16le"),
                   {"ar=44100", "ac=2", "sample_fmt=s16"});
    TPcmSource source(44100, 2, 0.5);
    // Copied before the swap below, since FfmpegS16 returns little-endian samples for both kinds
    // of file.
    const std::vector<int16_t> original = source.samples;
    if (big_endian)
      for (int16_t& v : source.samples) v = static_cast<int16_t>(qToBigEndian(static_cast<uint16_t>(v)));
    encoder.Setduration(0.5);
    encoder.OnAudio = source.Handler();
    int frame_size = 0;
    encoder.OnEncodingInitialized = [&](TAvEncoderBase* e) { frame_size = e->streams().Items(0)->frame_size(); };
    ASSERT_TRUE(encoder.encode());
    EXPECT_EQ(frame_size, 80);
    EXPECT_EQ(encoder.streams().Items(0)->total_frames(), 276);  // 22 050 / 80, rounded up
    EXPECT_EQ(Ffprobe(out)[u"streams"][0][u"codec_name"].toString(),
              big_endian ? QStringLiteral("pcm_s16be") : QStringLiteral("pcm_s16le"));
    // Equality covers the length as well: the last frame holds 22 050 - 275 * 80 = 50 samples, and
    // padding it to 80 would fail here.
    EXPECT_EQ(FfmpegS16(out), original);
  }
}

// /dev/full takes the file and refuses every byte, as a full disc does.
TEST_F(EncoderRunTest, AnOutputThatCannotBeWrittenStopsTheEncodeWithFalse) {
  TAvEncoderBase encoder;
  // The path opens like any file, so the failure comes from writing and not from opening. A name
  // without an extension maps to the MP3 muxer.
  encoder.Setfile_name(QStringLiteral("/dev/full"));
  AddAudioStream(encoder, QStringLiteral("CODEC_ID_MP3"), kMp3Profile);
  // 60 s are 2500 frames, long enough for the write error to surface well before the end.
  encoder.Setduration(60);
  TPcmSource source(48000, 2, 60);
  encoder.OnAudio = source.Handler();
  EXPECT_FALSE(encoder.encode());
  EXPECT_LT(encoder.streams().Items(0)->current_frame(), encoder.streams().Items(0)->total_frames());
}

TEST_F(EncoderRunTest, AFrameTheEncoderRefusesMakesTheEncodeFailButTheRestIsEncoded) {
  TFailingEncoder encoder;
  const fs::path out = dir / "failing.mp3";
  encoder.Setfile_name(Q(out));
  AddAudioStream(encoder, QStringLiteral("CODEC_ID_MP3"), kMp3Profile);
  // The item exists only after AddAudioStream, so the frame to refuse is set here. Index 5 is the
  // sixth frame.
  static_cast<TFailingStream*>(encoder.streams().Items(0))->fail_at = 5;
  encoder.Setduration(1);
  TPcmSource source(48000, 2, 1);
  encoder.OnAudio = source.Handler();
  EXPECT_FALSE(encoder.encode());
  EXPECT_EQ(encoder.streams().Items(0)->failed_frames(), 1);
  // The refused frame still advances the stream, so all 42 are passed while 41 reach the file. A
  // false result therefore doesn't mean that the encode stopped early.
  EXPECT_EQ(encoder.streams().Items(0)->current_frame(), 42);
  EXPECT_NEAR(static_cast<double>(FfmpegS16(out).size()), 41 * 1152 * 2, 1152 * 2);
}

struct TOpenCase {
  const char* name;
  const char* file;
  const char* codec_id;
  // An AVMediaType value; -1 is FFmpeg's unknown type and leaves the type to be settled by the
  // codec.
  int type;
  QStringList options;
  // The result expected from encode.
  bool encodes;
};

// Each case gets an encoder of its own, so a failed open can't affect the next one. No audio
// handler is set, so the case that succeeds encodes the built-in test tone.
TEST_F(EncoderRunTest, StreamsThatCannotOpenOrBeMuxedFailTheEncode) {
  const TOpenCase cases[] = {
      {"codec from the codec option", "a.mp3", "", -1, kMp3Profile, true},
      {"video stream, audio codec", "b.mp3", "CODEC_ID_MP3", AVMEDIA_TYPE_VIDEO, kMp3Profile, false},
      {"unknown codec", "c.mp3", "CODEC_ID_NOTHING", AVMEDIA_TYPE_AUDIO, kMp3Profile, false},
      {"no sample rate", "d.mp3", "CODEC_ID_MP3", AVMEDIA_TYPE_AUDIO, {"ac=2", "ab=128000"}, false},
      {"muxer refuses the header", "e.mp3", "pcm_s16le", AVMEDIA_TYPE_AUDIO, {"ar=44100", "ac=2"}, false},
  };
  for (const TOpenCase& c : cases) {
    SCOPED_TRACE(c.name);
    TAvEncoderBase encoder;
    encoder.Setfile_name(Q(dir / c.file));
    TFFmpegOutputStream* s = encoder.streams().Add();
    s->Setcodec_type(c.type);
    s->Setcodec_id(QString::fromLatin1(c.codec_id));
    s->Setoptions(c.options);
    encoder.Setduration(0.2);
    bool ended = false;
    encoder.OnEncodingEnd = [&](TAvEncoderBase*) { ended = true; };
    EXPECT_EQ(encoder.encode(), c.encodes);
    // The end event fires on failure too, so callers can tie their cleanup to it. The stream is
    // closed after success and failure alike.
    EXPECT_TRUE(ended);
    EXPECT_FALSE(s->encoder_opened());
    if (c.encodes) {
      // The case that encodes starts with an empty codec_id; the name must have come from the
      // codec= option line.
      EXPECT_EQ(s->codec_id(), QStringLiteral("CODEC_ID_MP3"));
    }
  }
}

// WAV keeps the speaker mask from three channels on (one and two are plain WAVEFORMAT).
TEST_F(EncoderRunTest, AChannelCountGetsItsSpeakerLayout) {
  // Indexed by channels - 3, so the entries must stay in step with the loop's range of 3 to 8. The
  // names are those ffprobe prints.
  const char* const layouts[] = {"3.0(back)", "4.0", "5.0(side)", "5.1(side)", "7.0", "7.1"};
  for (int channels = 3; channels <= 8; ++channels) {
    SCOPED_TRACE(channels);
    TAvEncoderBase encoder;
    const fs::path out = dir / ("layout" + std::to_string(channels) + ".wav");
    encoder.Setfile_name(Q(out));
    // The extension alone would select the MP3 muxer, as OutputFormatNameForFile has no entry for
    // wav.
    ASSERT_TRUE(encoder.SetOutputFormat(QStringLiteral("wav")));
    AddAudioStream(encoder, QStringLiteral("pcm_s16le"), {"ar=8000", QStringLiteral("ac=%1").arg(channels)});
    encoder.Setduration(0.05);
    TPcmSource source(8000, channels, 0.05);
    encoder.OnAudio = source.Handler();
    ASSERT_TRUE(encoder.encode());
    const QJsonObject s = Ffprobe(out)[u"streams"][0].toObject();
    EXPECT_EQ(s[u"channels"].toInt(), channels);
    EXPECT_EQ(s[u"channel_layout"].toString(), QString::fromLatin1(layouts[channels - 3]));
  }
}

// Without an audio event the stream carries the sweeping test tone, 10 000 at its peak.
TEST_F(EncoderRunTest, WithoutAnAudioEventTheTestToneIsEncoded) {
  TAvEncoderBase encoder;
  const fs::path out = dir / "tone.mkv";
  encoder.Setfile_name(Q(out));
  AddAudioStream(encoder, QStringLiteral("pcm_s16le"), {"ar=8000", "ac=2"});
  encoder.Setduration(0.5);
  ASSERT_TRUE(encoder.encode());
  const std::vector<int16_t> decoded = FfmpegS16(out);
  // 0.5 s * 8000 Hz * 2 channels = 8000 values.
  ASSERT_EQ(decoded.size(), 8000u);
  // PCM is lossless, so the peak can be compared exactly.
  EXPECT_EQ(*std::max_element(decoded.begin(), decoded.end()), 10000);
  // Steps over interleaved pairs, left against right; ASSERT stops at the first difference instead
  // of reporting up to 4000.
  for (size_t i = 0; i < decoded.size(); i += 2) ASSERT_EQ(decoded[i], decoded[i + 1]) << "both channels alike";
}
