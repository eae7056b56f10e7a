// Previews on the null device and on ALSA's "null" PCM: they play to the end, stop
// mid-way promptly, and a change of sample rate mid-stream opens a second output.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdlib>

#include <QFile>
#include "audiosource/source/AudioSource.h"
#include "audiosource/source/AudioSourceItem.h"
#include "audiosource/source/tests/SourceFixtures.h"
#include "tests/support/PumpEvents.h"

namespace {

using namespace fenwix::test;

// QCoreApplication keeps references to argc and argv, so they are static like the application
// itself. The first call constructs it and later tests share it.
QCoreApplication& App() {
  static int argc = 1;
  static char name[] = "preview";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
  return app;
}

// The length is part of the name, so 0.5 gives tone0.5.wav. At 48000 Hz in 16-bit stereo a frame
// is 4 bytes, which the position bound in PlaysToTheEnd relies on.
QString Tone(double seconds) {
  return SourceFixture(QString("tone%1.wav").arg(seconds),
                       {"-f", "lavfi", "-i", QString("sine=frequency=440:sample_rate=48000:duration=%1").arg(seconds),
                        "-ac", "2", "-c:a", "pcm_s16le"});
}

struct Events {
  int start = 0, end = 0, progress = 0;
  // The callbacks capture this, so the object must stay in place while the source can still
  // report.
  void Bind(TAudioSource& s) {
    s.OnPlaybackStart = [this](TAudioSource&) { ++start; };
    s.OnPlaybackEnd = [this](TAudioSource&) { ++end; };
    s.OnPlaybackProgress = [this](TAudioSource&) { ++progress; };
  }
};

class AudioPreview : public testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    App();
    if (std::string(GetParam()) == "null") {
      setenv("FENWIX_AUDIO_DEVICE", "null", 1);
    } else {
      // The environment belongs to the process, so a device set by an earlier test has to be
      // cleared before the ALSA one can apply.
      unsetenv("FENWIX_AUDIO_DEVICE");
      setenv("FENWIX_ALSA_PCM", "null", 1);
    }
  }
};

TEST_P(AudioPreview, PlaysToTheEnd) {
  TAudioSource src;
  Events ev;
  ev.Bind(src);
  src.SetFileName(Tone(0.5));
  ASSERT_TRUE(src.Open());
  ASSERT_TRUE(src.InitRead(0));
  ASSERT_TRUE(src.Play());
  EXPECT_TRUE(src.Play());  // already running
  // Pumping events while waiting lets work that the play thread hands to the main thread run.
  ASSERT_TRUE(PumpUntil([&] { return !src.Playing(); }, 10000));
  EXPECT_EQ(ev.start, 1);
  EXPECT_EQ(ev.end, 1);
  EXPECT_GT(ev.progress, 0);
  // The last packet read starts less than one 4096-byte packet (21.3 ms) before the end.
  EXPECT_GE(src.Playback_position(), 500000 - 21334);
  EXPECT_EQ(src.Mci_Playback_Position(), -1);
}

// ALSA's "null" PCM takes sound faster than it plays, so only the null device, which
// plays in real time, is stopped mid-way.
TEST(AudioPreviewStop, StopMidwayReturnsPromptly) {
  App();
  setenv("FENWIX_AUDIO_DEVICE", "null", 1);
  TAudioSource src;
  src.SetFileName(Tone(5));
  ASSERT_TRUE(src.Open());
  ASSERT_TRUE(src.InitRead(0));
  ASSERT_TRUE(src.Play());
  // The condition is never true, so this plays for the full 200 ms.
  PumpUntil([] { return false; }, 200);
  QElapsedTimer t;
  t.start();
  ASSERT_TRUE(src.Stop(true));
  ASSERT_TRUE(PumpUntil([&] { return !src.Playing(); }, 5000));
  const qint64 ms = t.elapsed();
  RecordProperty("stop_ms", static_cast<int>(ms));
  std::printf("stop took %lld ms\n", static_cast<long long>(ms));
  // About 4.8 seconds of the tone remain at the stop, so a stop that let the sound run out would
  // exceed this limit.
  EXPECT_LT(ms, 2000);
  // Nothing plays any more, so a second stop has nothing to do and returns false.
  EXPECT_FALSE(src.Stop(true));
}

INSTANTIATE_TEST_SUITE_P(Devices, AudioPreview, testing::Values("null", "alsa"));

TEST(AudioPreviewFormat, RateChangeOpensASecondOutput) {
  App();
  setenv("FENWIX_AUDIO_DEVICE", "null", 1);
  const QString a =
      SourceFixture("r44.mp2", {"-f", "lavfi", "-i", "sine=sample_rate=44100:duration=0.3", "-c:a", "mp2"});
  const QString b =
      SourceFixture("r48.mp2", {"-f", "lavfi", "-i", "sine=sample_rate=48000:duration=0.3", "-c:a", "mp2"});
  const QString both = SourceFixtureFolder() + "/both.mp2";
  {
    // MPEG audio is a run of frames that carry their own headers, so joining the two files gives
    // one stream whose rate changes midway.
    QFile out(both), fa(a), fb(b);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly) && fa.open(QIODevice::ReadOnly) && fb.open(QIODevice::ReadOnly));
    out.write(fa.readAll());
    out.write(fb.readAll());
  }
  std::vector<int> rates;
  TAudioSource src;
  int requests = 0;
  src.OnProcessorChainRequest = [&](TAudioSource&, TAudioProcessorChain& apc, TAudioFile_IO& s) {
    ++requests;
    rates.push_back(s.Channels().sample_rate);
    // An empty chain would make Rebuild fail and end the preview.
    apc.Add().set_filter_name("TInterleavedAudioReorder");
  };
  src.SetFileName(both);
  ASSERT_TRUE(src.Open());
  ASSERT_TRUE(src.InitRead(0));
  ASSERT_TRUE(src.Play());
  ASSERT_TRUE(PumpUntil([&] { return !src.Playing(); }, 10000));
  // Each change of the decoded rate asks for a chain and opens an output of its own.
  EXPECT_GE(requests, 2);
  EXPECT_NE(std::find(rates.begin(), rates.end(), 44100), rates.end());
  EXPECT_EQ(rates.back(), 48000);
  // Neighbours must differ because a chain is asked for on a change, not per frame: 44100, 48000
  // passes, while 44100, 44100, 48000 fails.
  for (size_t i = 1; i < rates.size(); ++i) EXPECT_NE(rates[i], rates[i - 1]);
}

}  // namespace

namespace {

// One item is loaded and played twice, and the end handler set before the first load must still
// count the second, hence 1 and then 2.
TEST(AudioItemPreview, PlayReportsTheStartAndStopWaitsForTheEnd) {
  App();
  setenv("FENWIX_AUDIO_DEVICE", "null", 1);
  TAudioSourceItem item;
  int ends = 0;
  item.OnPlaybackEnd = [&](TAudioSource&) { ++ends; };
  ASSERT_TRUE(item.Load(Tone(5), false));
  EXPECT_FALSE(item.Stop(true));
  ASSERT_TRUE(item.Play(false));
  EXPECT_TRUE(item.Playing());
  PumpUntil([] { return false; }, 100);
  QElapsedTimer t;
  t.start();
  EXPECT_TRUE(item.Stop(true));
  std::printf("item stop took %lld ms\n", static_cast<long long>(t.elapsed()));
  EXPECT_LT(t.elapsed(), 2000);
  EXPECT_FALSE(item.Playing());
  EXPECT_EQ(ends, 1);
  ASSERT_TRUE(item.Load(Tone(0.5), false));
  // Returns after the sound has ended, so no pumping is needed before the checks.
  EXPECT_TRUE(item.Play(true));
  EXPECT_FALSE(item.Playing());
  EXPECT_EQ(ends, 2);
}

}  // namespace
