// Opening a file's audio: its streams, the decoders of the chosen stream, decoded
// samples against ffmpeg's, and the file-name list.
#include <gtest/gtest.h>

#include <QFile>

#include "audiosource/source/AudioSource.h"
#include "audiosource/source/tests/SourceFixtures.h"
#include "mediaio/input/AvInputStream.h"

namespace {

using namespace fenwix::test;

// The file is made on the first call; later calls, also from other tests, get the same path back.
QString Tone48() {
  return SourceFixture("tone48.wav", {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=1", "-ac",
                                      "2", "-c:a", "pcm_s16le"});
}

TEST(AudioSource, FileNameListIsSplitTrimmedAndUnquoted) {
  TAudioSource src;
  // Splitting at the bars gives four parts. The quotes and outer spaces go, the two blank parts
  // are dropped, and two names remain, the first of which is FileName.
  src.SetFileName(" \"/a/one.vob\" |  /a/two.vob  || ");
  ASSERT_EQ(src.FileCluster().Count(), 2);
  EXPECT_EQ(src.FileCluster().GetAtom(0)->FileName(), "/a/one.vob");
  EXPECT_EQ(src.FileCluster().GetAtom(1)->FileName(), "/a/two.vob");
  EXPECT_EQ(src.FileName(), "/a/one.vob");
}

TEST(AudioSource, OpenFailsCleanlyOnMissingAndBrokenFiles) {
  TAudioSource src;
  EXPECT_FALSE(src.Open());
  src.SetFileName("/nonexistent/x.wav");
  EXPECT_FALSE(src.Open());
  EXPECT_FALSE(src.Opened());
  const QString junk = SourceFixtureFolder() + "/junk.mp3";
  QFile f(junk);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(QByteArray(4000, '\x17'));
  f.close();
  src.SetFileName(junk);
  EXPECT_FALSE(src.Open());
  // After a failed Open nothing is open, so Close reports false as well.
  EXPECT_FALSE(src.Close());
}

TEST(AudioSource, QueueReadGivesFfmpegsSamplesAndTheDuration) {
  TAudioSource src;
  src.SetFileName(Tone48());
  ASSERT_TRUE(src.Open());
  EXPECT_TRUE(src.HasAudio());
  EXPECT_FALSE(src.HasVideo());
  EXPECT_EQ(src.Duration(), 1000000);
  ASSERT_TRUE(src.InitRead(7));  // out of range: stream 0
  EXPECT_TRUE(src.Streams(0).SelectForPlay());
  std::vector<uint8_t> ours;
  TAudioFile_IO* s = nullptr;
  // ReadFrame sets s to the stream that received samples and returns false when there are no more.
  while (src.ReadFrame(s)) {
    TAudioIO& io = s->Channels();
    const uint8_t* p = io.interleaved_audio_data();
    ours.insert(ours.end(), p, p + io.sample_bytesize());
    // The samples are emptied only after they have been copied, since p points into this object's
    // data.
    io.set_sample_count(0);
  }
  EXPECT_EQ(ours, FfmpegDecode(Tone48(), {"-f", "s16le"}));
  EXPECT_EQ(src.Streams(0).Channels().channel_count(), 2);
}

TEST(AudioSource, FiveChannelAc3DecodesAsSix) {
  const QString ac3 = SourceFixture("five.ac3", {"-f", "lavfi", "-i", "sine=sample_rate=48000:duration=0.2", "-af",
                                                 "pan=5.0|c0=c0|c1=c0|c2=c0|c3=c0|c4=c0", "-c:a", "ac3"});
  TAudioSource src;
  src.SetFileName(ac3);
  ASSERT_TRUE(src.Open());
  ASSERT_TRUE(src.InitRead(0));
  TAudioFile_IO* s = nullptr;
  ASSERT_TRUE(src.ReadFrame(s));
  EXPECT_EQ(s->Channels().channel_count(), 6);
  // 0x60F is 0xF (front left, front right, centre, LFE) plus 0x600 (side left and right): an LFE
  // channel is present although the source was made with five.
  EXPECT_EQ(s->Channels().mask(), 0x60Fu);
}

TEST(AudioSource, SeekLandsNearTheTarget) {
  TAudioSource src;
  src.SetFileName(Tone48());
  ASSERT_TRUE(src.Open());
  ASSERT_TRUE(src.InitRead(0));
  // Times are in microseconds. The position reached may not lie before the target and must be less
  // than 0.1 s past it.
  const int64_t reached = src.do_seek(500000);
  EXPECT_GE(reached, 500000);
  EXPECT_LT(reached, 600000);
  src.SetPlayback_position(250000);
  TAudioFile_IO* s = nullptr;
  ASSERT_TRUE(src.ReadFrame(s));
  // The position is read back after a frame has been delivered, hence the tolerance of 50 ms
  // either way.
  EXPECT_NEAR(static_cast<double>(src.Playback_position()), 250000.0, 50000.0);
}

}  // namespace
