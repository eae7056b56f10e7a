/*
 * Checks the codec name table in both directions, including aliases that share one id.
 */
#include <gtest/gtest.h>

#include "media/ff/CodecIds.h"

namespace {

TEST(CodecIds, NamesAndIds) {
  // The whole name has to match: "mp3x" and "MP3_CUDA" begin with a known name and still give
  // NONE.
  const std::pair<const char*, AVCodecID> names[] = {
      {"CODEC_ID_MP3", AV_CODEC_ID_MP3},
      {" mp3 ", AV_CODEC_ID_MP3},
      {"Mp3", AV_CODEC_ID_MP3},
      {"codec_id_ac3", AV_CODEC_ID_AC3},
      {"MSS2", AV_CODEC_ID_MSS2},
      {"WVP2", AV_CODEC_ID_VC1IMAGE},
      {"IV50", AV_CODEC_ID_INDEO5},
      {"COOK", AV_CODEC_ID_COOK},
      {"RV40", AV_CODEC_ID_RV40},
      {"PCM_S16LE", AV_CODEC_ID_PCM_S16LE},
      {"DVD_SUBTITLE", AV_CODEC_ID_DVD_SUBTITLE},
      {"mp3x", AV_CODEC_ID_NONE},
      {"", AV_CODEC_ID_NONE},
      {"MP3_CUDA", AV_CODEC_ID_NONE},
  };
  for (const auto& [text, id] : names) EXPECT_EQ(CodecIdFromName(QString::fromLatin1(text)), id) << text;
  // Pins the numbering of the FFmpeg headers, on which the literal 0x15002 for AAC below relies.
  EXPECT_EQ(int{AV_CODEC_ID_MP3}, 0x15001);

  QString name;
  ASSERT_TRUE(CodecIdToName(static_cast<AVCodecID>(0x15002), name));
  EXPECT_EQ(name, QStringLiteral("AAC"));
  ASSERT_TRUE(CodecIdToName(AV_CODEC_ID_INDEO5, name));
  EXPECT_EQ(name, QStringLiteral("INDEO5"));  // before IV50 in name order
  // name still holds "INDEO5" here, so the empty text afterwards shows that a failed look-up
  // clears it.
  EXPECT_FALSE(CodecIdToName(static_cast<AVCodecID>(0x7FFF), name));
  EXPECT_TRUE(name.isEmpty());
}

}  // namespace
