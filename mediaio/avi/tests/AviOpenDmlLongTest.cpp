// An ffmpeg file past 1 GiB, where the muxer goes on in an AVIX RIFF with OpenDML
// indexes: the same packets as FFmpeg's avi demuxer. Writes about 1.2 GB.
#include <gtest/gtest.h>

#include <fstream>

#include "mediaio/avi/tests/AviTestFiles.h"
#include "media/ff/AvLibraries.h"
#include "tests/support/RunTool.h"
#include "tests/support/TestEnvironment.h"

using namespace avitest;

TEST(AviOpenDml, FilePastOneGibMatchesFfmpeg) {
  ASSERT_TRUE(LoadAvLibraries(false));
  const auto file = fenwix::test::MakeTempDir("avi-odml") / "big.avi";
  // 440 frames of 2.76 MB: the second RIFF begins after frame ~390.
  const auto made =
      fenwix::test::RunTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "color=c=blue:size=1280x720:rate=25",
                             "-frames:v", "440", "-c:v", "rawvideo", "-pix_fmt", "bgr24", file.string()});
  ASSERT_EQ(made.code, 0) << made.err;
  ASSERT_GT(std::filesystem::file_size(file), 1ull << 30);
  // The second RIFF follows the first: "RIFF", its size, "AVIX".
  std::ifstream in(file, std::ios::binary);
  char head[8];
  in.read(head, 8);
  const uint32_t first = uint32_t(uint8_t(head[4])) | uint32_t(uint8_t(head[5])) << 8 |
                         uint32_t(uint8_t(head[6])) << 16 | uint32_t(uint8_t(head[7])) << 24;
  in.seekg(8 + first + (first & 1));
  char next[12] = {};
  in.read(next, 12);
  EXPECT_EQ(std::string(next + 8, 4), "AVIX");
  const TAviRead ours = ReadWithAvi(file);
  ASSERT_EQ(ours.header, 0);
  EXPECT_EQ(ours.packets, FfprobePackets(file));
  EXPECT_EQ(ours.packets.size(), 440u);
  std::filesystem::remove(file);
}
