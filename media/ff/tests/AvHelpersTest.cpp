/*
 * Checks the text helpers against literal tables and the encoder look-ups against the FFmpeg that
 * is installed. That FFmpeg must have been built with flac, libmp3lame and mpeg2video, or the
 * second test fails.
 */
#include <gtest/gtest.h>

#include "media/ff/AvHelpers.h"
#include "media/ff/AvLibraries.h"

namespace {

TEST(AvHelpers, Texts) {
  // Microseconds, cut to whole milliseconds. Minutes run past 59, and whole days drop out:
  // 86'401'500'000 is a day and 1.5 seconds and shows as 00:01.500.
  const std::pair<int64_t, const char*> durations[] = {
      {3'723'456'000, "62:03.456"},
      {0, "00:00.000"},
      {999, "00:00.000"},
      {59'999'000, "00:59.999"},
      {86'400'000'000, "00:00.000"},
      {86'401'500'000, "00:01.500"},
  };
  for (const auto& [us, text] : durations) EXPECT_EQ(DurationText(us), QString::fromLatin1(text)) << us;

  // Only 0 to 4 have names of their own; 5, 9 and a negative number all fall back to "raw".
  const std::pair<int, const char*> formats[] = {{0, "u8"},  {1, "s16"}, {2, "s32"},  {3, "flt"},
                                                 {4, "dbl"}, {5, "raw"}, {-1, "raw"}, {9, "raw"}};
  for (const auto& [f, text] : formats) EXPECT_EQ(SampleFormatShortName(f), QString::fromLatin1(text)) << f;
  EXPECT_EQ(AudioFormatDescription(44100, 2, 1), QStringLiteral("44.1 khz, 2 Ch., s16 samples"));
  EXPECT_EQ(AudioFormatDescription(48000, 6, 8), QStringLiteral("48.0 khz, 6 Ch., raw samples"));
}

TEST(AvHelpers, EncoderLookUps) {
  ASSERT_TRUE(LoadAvLibraries(false)) << AvLoadError().toStdString();
  const AVCodec* flac = FindAvEncoderByName(QStringLiteral("flac"));
  ASSERT_NE(flac, nullptr);
  EXPECT_TRUE(av_codec_is_encoder(flac));
  // The prefix and the case are both ignored, so each spelling must yield the very same codec
  // pointer.
  for (const char* name : {"CODEC_ID_flac", "codec_id_FLAC", "Flac", "FLAC"})
    EXPECT_EQ(FindAvEncoderByName(QString::fromLatin1(name)), flac) << name;
  EXPECT_EQ(FindAvEncoderByName(QStringLiteral("MP3")), nullptr);  // 5.1 names it libmp3lame
  EXPECT_EQ(FindAvEncoderByName(QStringLiteral("nosuchcodec")), nullptr);

  // libmp3lame lists only planar and 32-bit formats: interleaved s16 finds nothing.
  EXPECT_EQ(FindAvEncoderForSampleFmt(QStringLiteral("libmp3lame"), AV_SAMPLE_FMT_S16), nullptr);
  const AVCodec* lame = FindAvEncoderForSampleFmt(QStringLiteral("libmp3lame"), AV_SAMPLE_FMT_S16P);
  ASSERT_NE(lame, nullptr);
  EXPECT_EQ(lame->id, AV_CODEC_ID_MP3);
  // The same encoder name with two formats, so the null for RGB24 can only come from the pixel
  // format.
  EXPECT_NE(FindAvEncoderForPixFmt(QStringLiteral("mpeg2video"), AV_PIX_FMT_YUV420P), nullptr);
  EXPECT_EQ(FindAvEncoderForPixFmt(QStringLiteral("mpeg2video"), AV_PIX_FMT_RGB24), nullptr);
}

}  // namespace
