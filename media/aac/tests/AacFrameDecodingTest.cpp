// FAAD2 fed from memory, one call at a time, over ADTS streams made by FFmpeg's aac encoder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/log/Log.h"
#include "media/aac/AacFrameDecoder.h"
#include "media/aac/tests/AacTestSupport.h"
#include "tests/support/RunTool.h"
#include "tests/support/TestEnvironment.h"

using namespace fenwix::test;

namespace {

const TMediaFixture kStereo{"stereo.aac", {"-c:a", "aac", "-b:a", "128k", "-f", "adts"}};

// What one Decode call returned, with a copy of Info() taken at once because the next decoded
// frame overwrites it.
struct TCall {
  int consumed, written;
  TAacStreamInfo info;
};

// Feeds the rest of the buffer until all of it is consumed; every call's result.
std::vector<TCall> DecodeAll(TAacFrameDecoder& aac, const std::vector<uint8_t>& in, std::vector<uint8_t>& out) {
  std::vector<TCall> calls;
  // 256 KiB is ample: a 5.1 float frame of 1024 samples takes 1024 * 6 * 4 = 24576 bytes, so no
  // frame here is cut short.
  std::vector<uint8_t> room(size_t{256} * 1024);
  // FAAD2 may read ahead of what it consumes, as FFmpeg's packet padding allows.
  std::vector<uint8_t> padded(in);
  padded.resize(in.size() + 64, 0);
  size_t at = 0;
  while (at < in.size()) {
    // size is both the room going in and the bytes written coming out, so it is set again for each
    // call.
    int size = static_cast<int>(room.size());
    // The length given leaves out the padding, so the zeros are never counted as input.
    const int used = aac.Decode(room.data(), &size, padded.data() + at, static_cast<int>(in.size() - at));
    calls.push_back({used, size, aac.Info()});
    out.insert(out.end(), room.begin(), room.begin() + size);
    // A call that consumes nothing would be repeated for ever with the same input.
    if (used <= 0) break;
    at += static_cast<size_t>(used);
  }
  return calls;
}

// Copies instead of casting the byte pointer, which keeps clear of alignment and aliasing rules;
// up to three odd bytes at the end are dropped.
std::vector<float> Floats(const std::vector<uint8_t>& bytes) {
  std::vector<float> f(bytes.size() / sizeof(float));
  std::memcpy(f.data(), bytes.data(), f.size() * sizeof(float));
  return f;
}

// The 13-bit frame length, header included, spans three bytes: two low bits of h[3], all of h[4],
// three high bits of h[5]. With those bytes 0x80, 0x2E, 0x7F it is 0 + 368 + 3 = 371. At least six
// bytes must be readable.
int AdtsFrameLength(const uint8_t* h) { return ((h[3] & 3) << 11) | (h[4] << 3) | (h[5] >> 5); }

TEST(AacFrameDecoding, LeadingGarbageIsConsumedWithTheFirstFrame) {
  const std::vector<uint8_t> clean = ReadBytes(MediaFixturePath(kStereo));
  ASSERT_GT(clean.size(), 7u);
  // An 0xFF not followed by a sync nibble is garbage too.
  std::vector<uint8_t> dirty = {0x12, 0xFF, 0x00, 0x41, 0x44, 0x49, 0x00, 0xFF, 0xE0, 0x33};
  // Ten bytes of near misses: 41 44 49 starts like ADIF but lacks the F, and FF E0 fails because
  // E0 & F6 is E0, not F0. The header search must therefore run on to index 10.
  const int garbage = static_cast<int>(dirty.size());
  dirty.insert(dirty.end(), clean.begin(), clean.end());

  TAacFrameDecoder a, b;
  ASSERT_EQ(a.Init(AV_SAMPLE_FMT_FLT, 0, 0, {}), 0);
  ASSERT_EQ(b.Init(AV_SAMPLE_FMT_FLT, 0, 0, {}), 0);
  std::vector<uint8_t> fromClean, fromDirty;
  DecodeAll(a, clean, fromClean);
  const std::vector<TCall> calls = DecodeAll(b, dirty, fromDirty);
  ASSERT_FALSE(calls.empty());
  // Setup's skipped bytes are carried into DecodeFrame's count, so one call accounts for the
  // garbage and the whole first ADTS frame.
  EXPECT_EQ(calls[0].consumed, garbage + AdtsFrameLength(clean.data()));
  EXPECT_EQ(calls[0].info.sample_rate, 48000);
  EXPECT_EQ(calls[0].info.channels, 2);
  ASSERT_FALSE(fromClean.empty());
  // Equal bytes show that the garbage neither costs a frame nor shifts the samples.
  EXPECT_EQ(fromDirty, fromClean);
}

TEST(AacFrameDecoding, BitRateCountsSamplesPerChannel) {
  const std::vector<uint8_t> bytes = ReadBytes(MediaFixturePath(kStereo));
  TAacFrameDecoder aac;
  ASSERT_EQ(aac.Init(AV_SAMPLE_FMT_S16, 0, 0, {}), 0);
  std::vector<uint8_t> out;
  const std::vector<TCall> calls = DecodeAll(aac, bytes, out);
  int64_t sum = 0;
  int frames = 0;
  for (const TCall& c : calls) {
    // A call without output leaves frame_size and bit_rate as they were, 0 at the start, so there
    // is nothing to check.
    if (c.written == 0) continue;
    EXPECT_EQ(c.info.frame_size, 1024);
    EXPECT_EQ(c.written, 1024 * 2 * 2);
    // For a frame of 341 bytes this is 48000 * 341 * 8 / 1024 = 127875. Dividing by the samples of
    // both channels, 2048, would halve it and miss the average checked below.
    EXPECT_EQ(c.info.bit_rate, int64_t{48000} * c.consumed * 8 / 1024);
    sum += c.info.bit_rate;
    ++frames;
  }
  ASSERT_GT(frames, 10);
  // The encoder aims at 128 kbit/s over both channels.
  EXPECT_NEAR(double(sum) / frames, 128000.0, 128000.0 * 0.15);
}

TEST(AacFrameDecoding, OutputNeverPassesTheCallersBuffer) {
  const std::vector<uint8_t> bytes = ReadBytes(MediaFixturePath(kStereo));
  constexpr uint8_t kGuard = 0xA5;
  // A stereo s16 sample frame is 4 bytes, so 3 holds none, 4 holds one, 4095 holds 1023 (4092
  // bytes), 4096 holds a full AAC frame and 16384 leaves space over.
  for (const int room : {-5, 0, 3, 4, 4095, 4096, 16384}) {
    SCOPED_TRACE(room);
    TAacFrameDecoder aac;
    ASSERT_EQ(aac.Init(AV_SAMPLE_FMT_S16, 0, 0, {}), 0);
    std::vector<uint8_t> padded(bytes);
    padded.resize(bytes.size() + 64, 0);
    size_t at = 0;
    for (int call = 0; call < 5 && at < bytes.size(); ++call) {
      // The 64 guard bytes lie past the room, inside the vector, so an overrun shows up as a
      // changed byte. With a room of 0 or less the whole vector is guard.
      std::vector<uint8_t> out(static_cast<size_t>(std::max(room, 0)) + 64, kGuard);
      int size = room;
      const int used = aac.Decode(out.data(), &size, padded.data() + at, static_cast<int>(bytes.size() - at));
      // Input is consumed whatever the room: samples that do not fit are lost, not kept for the
      // next call.
      ASSERT_GT(used, 0);
      at += static_cast<size_t>(used);
      if (room < 0) {
        // A negative room comes back unchanged, so here size does not count bytes written.
        EXPECT_EQ(size, room);
      } else {
        EXPECT_LE(size, room);
        EXPECT_EQ(size % 4, 0) << "whole stereo s16 frames";
        // The first call is exempt because it sets the decoder up and may return no samples.
        if (call > 0 && room >= 4096) {
          EXPECT_EQ(size, 4096);
        }
      }
      for (size_t i = static_cast<size_t>(std::max(room, 0)); i < out.size(); ++i) ASSERT_EQ(out[i], kGuard) << i;
    }
  }
}

TEST(AacFrameDecoding, UnsignedEightBitIsDecodedAsS16WithOneLogLine) {
  TCustomLog log;
  // Capture starts before Init, since that is where the line is written.
  log.Start();
  const std::vector<uint8_t> bytes = ReadBytes(MediaFixturePath(kStereo));
  TAacFrameDecoder aac, reference;
  ASSERT_EQ(aac.Init(AV_SAMPLE_FMT_U8, 0, 0, {}), 0);
  ASSERT_EQ(reference.Init(AV_SAMPLE_FMT_S16, 0, 0, {}), 0);
  EXPECT_EQ(aac.Output().sample_fmt, AV_SAMPLE_FMT_S16);
  EXPECT_EQ(aac.Output().bytes_per_sample, 2);
  std::vector<uint8_t> got, expected;
  DecodeAll(aac, bytes, got);
  DecodeAll(reference, bytes, expected);
  EXPECT_EQ(got, expected);
  int lines = 0;
  for (const TLogRecord& r : log.LogEvents().LockList())
    if (r.Unlocalised.startsWith(QStringLiteral("AAC: 8 bits"))) {
      EXPECT_EQ(r.Kind, LK_ERROR);
      ++lines;
    }
  // Init logs once for the U8 decoder; the S16 reference and the decoding calls must add no such
  // line.
  EXPECT_EQ(lines, 1);
}

// 5.1 from FFmpeg's encoder: each of our slots holds the level FFmpeg's decoder gives
// the same channel (FFmpeg: FL FR FC LFE BL BR; ours: FL FR FC LFE Ls Rs).
TEST(AacFrameDecoding, FivePointOneComesInOurOrder) {
  const auto file = MediaFixturePath(GainedTone("six.aac", "5.1", 6, "adts"));
  TAacFrameDecoder aac;
  ASSERT_EQ(aac.Init(AV_SAMPLE_FMT_FLT, 0, 0, {}), 0);
  std::vector<uint8_t> out;
  DecodeAll(aac, ReadBytes(file), out);
  ASSERT_EQ(aac.Info().channels, 6);
  const std::vector<double> ours = ChannelLevels(Floats(out), 6);
  const std::vector<double> theirs = ChannelLevels(FfmpegFloats(file), 6);
  // Neighbouring gains differ by a sixth of the loudest level.
  const double loudest = *std::max_element(theirs.begin(), theirs.end());
  // Silence on both sides would make the tolerance below zero wide and still pass, so the
  // reference has to be audible.
  ASSERT_GT(loudest, 0.05);
  // The tolerance of 0.05 is well under the gap of about 0.167 between neighbouring gains, so two
  // swapped channels fail.
  for (int c = 0; c < 6; ++c) EXPECT_NEAR(ours[c], theirs[c], 0.05 * loudest) << "channel " << c;
}

TEST(AacFrameDecoding, TwoChannelsRequestedGetFaadsDownmix) {
  const auto file = MediaFixturePath(GainedTone("six.aac", "5.1", 6, "adts"));
  TAacFrameDecoder aac;
  ASSERT_EQ(aac.Init(AV_SAMPLE_FMT_FLT, 2, 0, {}), 0);
  std::vector<uint8_t> out;
  DecodeAll(aac, ReadBytes(file), out);
  ASSERT_EQ(aac.Info().channels, 2);
  const std::vector<double> lr = ChannelLevels(Floats(out), 2);
  // One tone in phase everywhere: L ~ 0.1 + 0.3/sqrt2 + 0.5/sqrt2, R ~ 0.2 + 0.3/sqrt2 + 0.6/sqrt2.
  const double k = 1 / std::sqrt(2.0);
  ASSERT_GT(lr[0], 0.01);
  // Comparing the ratio cancels any scale common to both sides of the down-mix. The expected value
  // is about 0.836 / 0.666 = 1.256, while an even mix would give 1.
  EXPECT_NEAR(lr[1] / lr[0], (0.2 + 0.3 * k + 0.6 * k) / (0.1 + 0.3 * k + 0.5 * k), 0.03);
}

// FAAD2's own program over the same streams writes the same 16-bit samples.
TEST(AacFrameDecoding, SamplesEqualWhatTheFaadProgramWrites) {
  const struct {
    TMediaFixture fixture;
    bool downmix;
  } rows[] = {
      {kStereo, false},
      {GainedTone("six.aac", "5.1", 6, "adts"), false},
      {GainedTone("six.aac", "5.1", 6, "adts"), true},
  };
  const std::filesystem::path dir = MakeTempDir("faad");
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << row.fixture.file << (row.downmix ? ", down-mixed" : ""));
    const auto file = MediaFixturePath(row.fixture);
    const std::filesystem::path raw = dir / "out.raw";
    std::vector<std::string> argv = {"faad", "-q", "-f", "2", "-b", "1", "-o", raw.string(), file.string()};
    // The switch goes in right after the program name, ahead of the other options and the input
    // file.
    if (row.downmix) argv.insert(argv.begin() + 1, "-d");
    const auto r = RunTool(argv);
    ASSERT_EQ(r.code, 0) << r.err;
    const std::vector<uint8_t> expected = ReadBytes(raw);
    // Keeps a run that wrote little or nothing from counting as a match.
    ASSERT_GT(expected.size(), 10000u);

    TAacFrameDecoder aac;
    // Asking for 0 channels leaves the down-mix off, so the 5.1 rows compare six channels in one
    // case and two in the other.
    ASSERT_EQ(aac.Init(AV_SAMPLE_FMT_S16, row.downmix ? 2 : 0, 0, {}), 0);
    std::vector<uint8_t> out;
    DecodeAll(aac, ReadBytes(file), out);
    EXPECT_EQ(out.size(), expected.size());
    // Byte equality covers the order of the channels as well as their values, with no allowance
    // for rounding.
    EXPECT_TRUE(out == expected);
  }
}

}  // namespace
