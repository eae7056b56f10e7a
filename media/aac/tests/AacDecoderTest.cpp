// The AAC decoder in the registry: chosen first for AAC by OpenDecoder and by the input
// file, ADTS and raw AAC from MP4 with its decoder-specific data, compared with FAAD2's
// own faad program and with FFmpeg's native decoder.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "media/aac/AacDecoder.h"
#include "media/aac/tests/AacTestSupport.h"
#include "media/ff/AvLibraries.h"
#include "media/ff/AvOwners.h"
#include "mediaio/input/tests/InputFileTestSupport.h"
#include "media/registry/AvComponents.h"
#include "media/registry/AvFormatInput.h"
#include "tests/support/RunTool.h"
#include "tests/support/TestEnvironment.h"

namespace fs = std::filesystem;
using namespace fenwix::test;

namespace {

// Largest difference from FFmpeg's native decoder, in full scale (1.0): the two
// decoders round their transforms differently.
constexpr double kFfmpegError = 1e-3;

const TMediaFixture kAdts{"stereo.aac", {"-c:a", "aac", "-b:a", "128k", "-f", "adts"}};
const TMediaFixture kMp4{"stereo.m4a", {"-c:a", "aac", "-b:a", "128k"}};

class AacDecoderTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    RegisterAacDecoder();
    ASSERT_TRUE(MediaReady()) << AvLoadError().toStdString();
  }
};

struct TDecoded {
  DecodedParams params;
  std::vector<float> samples;
};

// The first stream of the file through OpenDecoder, as float, drained at the end.
TDecoded DecodeThroughRegistry(const fs::path& file, bool& has_extradata) {
  const TAvFormatInput input(QString::fromStdString(file.string()));
  const AVStream* st = input.Context()->streams[0];
  has_extradata = st->codecpar->extradata_size > 0;
  DecoderOptions options;
  options.request_sample_fmt = AV_SAMPLE_FMT_FLT;
  auto decoder = OpenDecoder(st->codecpar->codec_id, *st->codecpar, options);
  TDecoded out;
  EXPECT_NE(decoder, nullptr);
  if (!decoder) return out;
  out.params = decoder->params();
  TAvPacketPtr packet = MakeAvPacket();
  TAvFramePtr frame = MakeAvFrame();
  const auto drain = [&] {
    int err;
    while ((err = decoder->receive(frame.get())) == 0) {
      EXPECT_EQ(frame->format, AV_SAMPLE_FMT_FLT);
      EXPECT_EQ(frame->ch_layout.nb_channels, out.params.channels);
      const auto* f = reinterpret_cast<const float*>(frame->data[0]);
      out.samples.insert(out.samples.end(), f,
                         f + static_cast<ptrdiff_t>(frame->nb_samples) * frame->ch_layout.nb_channels);
      av_frame_unref(frame.get());
    }
    return err;
  };
  while (av_read_frame(input.Context(), packet.get()) >= 0) {
    EXPECT_EQ(decoder->send(packet.get()), 0);
    EXPECT_EQ(drain(), AVERROR(EAGAIN));
    av_packet_unref(packet.get());
  }
  EXPECT_EQ(decoder->send(nullptr), 0);
  EXPECT_EQ(drain(), AVERROR_EOF);
  return out;
}

// The largest difference over the samples both hold, ours shifted by whole frames of
// 1024 (the two decoders may treat the encoder's priming frame differently).
double LargestDifference(const std::vector<float>& ours, const std::vector<float>& theirs, int channels,
                         size_t& compared) {
  double best = INFINITY;
  for (int shift = -2; shift <= 2; ++shift) {
    const long offset = long(shift) * 1024 * channels;
    double worst = 0;
    size_t n = 0;
    for (size_t i = 0; i < theirs.size(); ++i) {
      const long j = long(i) + offset;
      if (j < 0 || j >= long(ours.size())) continue;
      worst = std::max(worst, std::fabs(double(ours[size_t(j)]) - theirs[i]));
      ++n;
    }
    if (n > theirs.size() / 2 && worst < best) {
      best = worst;
      compared = n;
    }
  }
  return best;
}

TEST_F(AacDecoderTest, AdtsAndMp4DecodeFirstThroughUsWithinTheErrorOfFfmpegs) {
  const struct {
    const TMediaFixture& fixture;
    bool extradata;
  } rows[] = {{kAdts, false}, {kMp4, true}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.fixture.file);
    const fs::path file = MediaFixturePath(row.fixture);
    bool has_extradata = false;
    const TDecoded ours = DecodeThroughRegistry(file, has_extradata);
    EXPECT_EQ(has_extradata, row.extradata);
    EXPECT_STREQ(ours.params.name, "AAC");
    EXPECT_EQ(ours.params.sample_rate, 48000);
    EXPECT_EQ(ours.params.channels, 2);
    EXPECT_EQ(ours.params.sample_fmt, AV_SAMPLE_FMT_FLT);
    const std::vector<float> theirs = FfmpegFloats(file);
    ASSERT_GT(theirs.size(), 40000u);
    size_t compared = 0;
    EXPECT_LT(LargestDifference(ours.samples, theirs, 2, compared), kFfmpegError);
    EXPECT_GT(compared, theirs.size() * 9 / 10);
  }
}

std::vector<float> FromS16(const std::vector<uint8_t>& bytes) {
  std::vector<float> out(bytes.size() / 2);
  for (size_t i = 0; i < out.size(); ++i) {
    int16_t v;
    std::memcpy(&v, bytes.data() + 2 * i, 2);
    out[i] = float(v) / 32768.0f;
  }
  return out;
}

// The input file opens its decoders through the registry, so AAC reaches us there too.
TEST_F(AacDecoderTest, TheInputFileDecodesAacThroughUs) {
  for (const TMediaFixture* fixture : {&kAdts, &kMp4}) {
    SCOPED_TRACE(fixture->file);
    const fs::path path = MediaFixturePath(*fixture);
    auto file = InputFileFor(path);
    ASSERT_TRUE(file->open()) << file->error_text().toStdString();
    const std::vector<std::vector<uint8_t>> pcm = DecodeAllAudio(*file);
    ASSERT_EQ(pcm.size(), 1u);
    ASSERT_NE(file->av_stream(0)->decoder(), nullptr);
    EXPECT_STREQ(file->av_stream(0)->decoder()->Params().name, "AAC");
    const auto r = RunTool({"ffmpeg", "-v", "error", "-c:a", "aac", "-i", path.string(), "-f", "s16le", "-"});
    ASSERT_EQ(r.code, 0) << r.err;
    const std::vector<float> theirs = FromS16({r.out.begin(), r.out.end()});
    size_t compared = 0;
    // One step of 16 bits more than the float bound: both sides are rounded.
    EXPECT_LT(LargestDifference(FromS16(pcm[0]), theirs, 2, compared), kFfmpegError + 1.0 / 32768);
    EXPECT_GT(compared, theirs.size() * 9 / 10);
  }
}

}  // namespace
