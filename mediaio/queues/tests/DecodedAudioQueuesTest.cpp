// Files made by the ffmpeg program decoded through the decoded-audio queues: the PCM
// equals what ffmpeg writes as s16le where nothing is resampled, is close to ffmpeg's
// own resampling where it is, survives a format change mid-stream, and damaged copies
// give a reason or a shorter stream.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#include "media/ff/AvLibraries.h"
#include "mediaio/input/tests/InputFileTestSupport.h"
#include "mediaio/input/tests/MediaFixtures.h"
#include "mediaio/queues/RipAudioBufferList.h"
#include "mediaio/queues/tests/QueueDecodingTestSupport.h"
#include "tests/support/RunTool.h"
#include "tests/support/TestEnvironment.h"

namespace fs = std::filesystem;
using namespace fenwix::test;

namespace {

std::string Bytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<uint8_t> FfmpegPcm(const fs::path& file, int track, const std::vector<std::string>& extra = {}) {
  const fs::path raw = MakeTempDir("pcm") / "out.raw";
  std::vector<std::string> args = {"ffmpeg", "-v",          "error", "-y",
                                   "-i",     file.string(), "-map",  "0:a:" + std::to_string(track)};
  args.insert(args.end(), extra.begin(), extra.end());
  args.insert(args.end(), {"-f", "s16le", raw.string()});
  const auto r = RunTool(args);
  EXPECT_EQ(r.code, 0) << r.err;
  const std::string bytes = Bytes(raw);
  return {bytes.begin(), bytes.end()};
}

std::vector<int16_t> Samples(const std::vector<uint8_t>& bytes) {
  std::vector<int16_t> out(bytes.size() / 2);
  std::memcpy(out.data(), bytes.data(), out.size() * 2);
  return out;
}

// Signal-to-noise ratio of ours against ref in dB, at the lag (in frames, within
// +-max_lag) where it is best; the first and last 10 ms are left out.
struct TSnr {
  double db = -1e9;
  int lag = 0;
};
TSnr BestSnr(const std::vector<int16_t>& ref, const std::vector<int16_t>& ours, int channels, int rate, int max_lag) {
  TSnr best;
  const long edge = static_cast<long>(rate / 100) * channels;
  for (int lag = -max_lag; lag <= max_lag; ++lag) {
    double signal = 0, noise = 0;
    for (long i = edge; i + edge < static_cast<long>(ref.size()); ++i) {
      const long j = i + static_cast<long>(lag) * channels;
      if (j < 0 || j >= static_cast<long>(ours.size())) continue;
      signal += double(ref[i]) * ref[i];
      noise += (double(ref[i]) - ours[j]) * (double(ref[i]) - ours[j]);
    }
    const double db = noise > 0 ? 10 * std::log10(signal / noise) : 200;
    if (db > best.db) best = {db, lag};
  }
  return best;
}

const TMediaFixture& Fixture(const char* name) {
  for (const TMediaFixture& f : MediaFixtures())
    if (std::string(f.file) == name) return f;
  throw std::runtime_error(name);
}

class DecodedAudioQueues : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(MediaReady()) << AvLoadError().toStdString(); }
};

// One case per fixture file, so each makes only its own file.
class EachFixture : public testing::TestWithParam<const char*> {
 protected:
  void SetUp() override { ASSERT_TRUE(MediaReady()) << AvLoadError().toStdString(); }
};

class EachPcmFixture : public EachFixture {};

// Without: the five-channel AC-3 becomes six channels here and is checked on its own.
std::vector<const char*> FixtureNames(const char* without = nullptr) {
  std::vector<const char*> names;
  for (const TMediaFixture& f : MediaFixtures())
    if (!without || std::string(f.file) != without) names.push_back(f.file);
  return names;
}

std::string CaseName(const testing::TestParamInfo<const char*>& info) {
  std::string name = info.param;
  std::replace_if(
      name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
  return name;
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(DecodedAudioQueues, EachFixture, testing::ValuesIn(FixtureNames()), CaseName);
INSTANTIATE_TEST_SUITE_P(DecodedAudioQueues, EachPcmFixture, testing::ValuesIn(FixtureNames("five.ac3")), CaseName);

// Nothing here resamples or mixes: every sample must be ffmpeg's, whatever the decoder's
// own format (24-bit PCM comes as s32 and is truncated, not rounded), and the tail of
// every stream arrives.
TEST_P(EachPcmFixture, DecodedSamplesEqualFfmpegsS16Output) {
  const TMediaFixture& fixture = Fixture(GetParam());
  const fs::path path = MediaFixturePath(fixture);
  auto file = InputFileFor(path);
  ASSERT_TRUE(file->open()) << file->error_text().toStdString();
  const TQueuedAudio queued = DecodeThroughQueues(*file, {"sample_fmt=s16"});
  EXPECT_TRUE(queued.pushed_all);
  ASSERT_EQ(queued.tracks.size(), fixture.two_audio ? 2u : 1u);
  for (size_t k = 0; k < queued.tracks.size(); ++k) {
    const std::vector<uint8_t> expected = fixture.faad ? FaadPcm(path) : FfmpegPcm(path, static_cast<int>(k));
    ASSERT_FALSE(expected.empty());
    ASSERT_EQ(queued.tracks[k].size(), expected.size()) << "track " << k;
    EXPECT_TRUE(queued.tracks[k] == expected) << "track " << k;
  }
}

// The five-channel AC-3 arrives as 5.1 with a silent LFE; the other channels are ffmpeg's.
TEST_F(DecodedAudioQueues, FiveChannelAc3ArrivesAsSixChannels) {
  const fs::path path = MediaFixturePath(Fixture("five.ac3"));
  auto file = InputFileFor(path);
  ASSERT_TRUE(file->open());
  const std::vector<int16_t> ours = Samples(DecodeThroughQueues(*file, {"sample_fmt=s16"}).tracks.at(0));
  const std::vector<int16_t> five = Samples(FfmpegPcm(path, 0));
  ASSERT_EQ(ours.size() / 6, five.size() / 5);
  // 5.0 (FL FR FC SL SR or BL BR) into FL FR FC LFE SL SR.
  for (size_t f = 0; f < five.size() / 5; ++f) {
    const int16_t* o = &ours[f * 6];
    const int16_t* e = &five[f * 5];
    ASSERT_EQ(std::vector<int16_t>({o[0], o[1], o[2], o[3], o[4], o[5]}),
              std::vector<int16_t>({e[0], e[1], e[2], 0, e[3], e[4]}))
        << f;
  }
}

// An encoder pulling one MP2 frame at a time gets whole frames; the last one, held in the
// chopper at the end, comes out padded with silence instead of being dropped.
TEST_F(DecodedAudioQueues, EncoderFramesCarryTheWholeStreamWithThePaddedTail) {
  for (const char* name : {"a.flac", "a.ac3", "two.mpg"}) {
    SCOPED_TRACE(name);
    const TMediaFixture& fixture = Fixture(name);
    const fs::path path = MediaFixturePath(fixture);
    auto file = InputFileFor(path);
    ASSERT_TRUE(file->open());
    const TQueuedAudio queued = DecodeThroughQueues(*file, {"codec=mp2", "sample_fmt=s16"}, 4608);
    for (size_t k = 0; k < queued.tracks.size(); ++k) {
      const std::vector<uint8_t> expected = FfmpegPcm(path, static_cast<int>(k));
      const std::vector<uint8_t>& got = queued.tracks[k];
      ASSERT_EQ(got.size(), (expected.size() + 4607) / 4608 * 4608) << k;
      EXPECT_TRUE(std::equal(expected.begin(), expected.end(), got.begin())) << k;
      EXPECT_TRUE(
          std::all_of(got.begin() + static_cast<long>(expected.size()), got.end(), [](uint8_t b) { return b == 0; }));
    }
  }
}

// Resampling is ours, not libswresample's: the two agree to within the stated ratio.
TEST_F(DecodedAudioQueues, ResampledAudioIsCloseToFfmpegsResampling) {
  struct Case {
    const char* fixture;
    int rate;
    double min_snr_db;
  };
  for (const Case& c : {Case{"s16.wav", 44100, 60.0}, Case{"a.flac", 32000, 60.0}, Case{"a.ogg", 44100, 60.0}}) {
    SCOPED_TRACE(c.fixture);
    const fs::path path = MediaFixturePath(Fixture(c.fixture));
    auto file = InputFileFor(path);
    ASSERT_TRUE(file->open());
    const auto ours =
        Samples(DecodeThroughQueues(*file, {"ar=" + QString::number(c.rate), "sample_fmt=s16"}).tracks.at(0));
    const auto ref = Samples(FfmpegPcm(path, 0, {"-ar", std::to_string(c.rate)}));
    EXPECT_NEAR(double(ours.size()), double(ref.size()), 2.0 * 64);
    const TSnr snr = BestSnr(ref, ours, 2, c.rate, 32);
    RecordProperty(std::string("snr_db_") + c.fixture, std::to_string(snr.db));
    std::printf("%s 48000 -> %d Hz: SNR %.1f dB against ffmpeg at lag %d\n", c.fixture, c.rate, snr.db, snr.lag);
    EXPECT_GE(snr.db, c.min_snr_db);
    EXPECT_EQ(snr.lag, 0);
  }
}

// A queue fed by a 44.1 kHz stream and then a 48 kHz one builds a second chain; the
// first chain's last partial frame is queued before any sample of the second.
TEST_F(DecodedAudioQueues, AFormatChangeQueuesTheOldChainsTailFirst) {
  const fs::path dir = MakeTempDir("rates");
  std::vector<fs::path> parts;
  for (int rate : {44100, 48000}) {
    parts.push_back(dir / ("part" + std::to_string(rate) + ".wav"));
    const auto r = RunTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                            "sine=frequency=330:sample_rate=" + std::to_string(rate) + ":duration=0.3", "-ac", "2",
                            "-c:a", "pcm_s16le", parts.back().string()});
    ASSERT_EQ(r.code, 0) << r.err;
  }
  TRipAudioBufferList list;
  list.SetOptions({"codec=mp2", "sample_fmt=s16"});
  std::vector<uint8_t> expected;
  for (const fs::path& part : parts) {
    auto file = InputFileFor(part);
    ASSERT_TRUE(file->open());
    ASSERT_TRUE(file->open_decoders());
    TAvPacketPtr pkt;
    TAV_Input_Stream* s = nullptr;
    while (file->read_frame(pkt, s)) EXPECT_TRUE(list.Push(pkt.get(), s));
    EXPECT_TRUE(list.Push(nullptr, file->av_stream(0)));
    std::vector<uint8_t> pcm = FfmpegPcm(part, 0);
    pcm.resize((pcm.size() + 4607) / 4608 * 4608, 0);
    expected.insert(expected.end(), pcm.begin(), pcm.end());
  }
  list.Flush();
  EXPECT_EQ(list.RemainingBufferSize(), static_cast<int32_t>(expected.size()));
  std::vector<uint8_t> got;
  std::vector<uint8_t> frame(4608);
  while (list.GetDecoded(frame.data(), 4608) == 4608) got.insert(got.end(), frame.begin(), frame.end());
  EXPECT_EQ(list.RemainingBufferSize(), 0);
  EXPECT_EQ(got.size(), expected.size());
  EXPECT_TRUE(got == expected);
}

TEST_F(DecodedAudioQueues, AnEmptyFileGivesAReason) {
  const fs::path empty = MakeTempDir("empty") / "empty.mp3";
  std::ofstream(empty, std::ios::binary | std::ios::trunc).flush();
  auto none = InputFileFor(empty);
  EXPECT_FALSE(none->open());
  EXPECT_FALSE(none->error_text().isEmpty());
}

TEST_P(EachFixture, DamagedCopiesGiveAReasonOrAShorterStream) {
  const fs::path dir = MakeTempDir("damaged");
  // Rate, channels and frames all change, so every stage of the chain sees the damage.
  const QStringList options = {"ar=44100", "ac=1", "codec=mp2", "sample_fmt=s16"};
  auto total = [](const TQueuedAudio& q) {
    size_t n = 0;
    for (const auto& t : q.tracks) n += t.size();
    return n;
  };
  const TMediaFixture& fixture = Fixture(GetParam());
  {
    const fs::path path = MediaFixturePath(fixture);
    auto whole = InputFileFor(path);
    ASSERT_TRUE(whole->open());
    const size_t full = total(DecodeThroughQueues(*whole, options, 2304));
    const std::string bytes = Bytes(path);
    std::vector<std::pair<std::string, std::string>> copies;
    for (const size_t keep : {bytes.size() / 2, bytes.size() / 10, size_t{100}})
      copies.emplace_back("cut to " + std::to_string(keep), bytes.substr(0, keep));
    for (const size_t stride : {size_t{7}, size_t{61}, size_t{997}}) {
      std::string flipped = bytes;
      for (size_t i = stride / 2; i < flipped.size(); i += stride)
        flipped[i] = static_cast<char>(flipped[i] ^ (1 << (i % 8)));
      copies.emplace_back("a bit flipped every " + std::to_string(stride), flipped);
    }
    for (const auto& [what, content] : copies) {
      SCOPED_TRACE(std::string(fixture.file) + ", " + what);
      const fs::path copy = dir / fixture.file;
      std::ofstream(copy, std::ios::binary | std::ios::trunc) << content;
      auto input = InputFileFor(copy);
      if (!input->open()) {
        EXPECT_FALSE(input->error_text().isEmpty());
        continue;
      }
      const size_t got = total(DecodeThroughQueues(*input, options, 2304));
      // A cut copy holds less than the whole, its last frame padded or not: even the half
      // copy lacks far more than one 2304-byte frame of each track.
      if (what.starts_with("cut")) {
        EXPECT_LT(got, full);
      }
    }
  }
}
