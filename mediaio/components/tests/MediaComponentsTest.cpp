// Media files opened as the programs open them, once the suite's own components are
// registered: AVI and RealMedia files go through our demuxers and give the samples
// ffmpeg gives; DV in AVI is handed to FFmpeg's avi demuxer.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "foundation/streams/QelFileStream.h"
#include "mediaio/avi/tests/AviFixtures.h"
#include "mediaio/components/MediaComponents.h"
#include "media/ff/AvLibraries.h"
#include "mediaio/input/tests/InputFileTestSupport.h"
#include "media/realmedia/tests/RmTestFiles.h"
#include "media/registry/AvFormatInput.h"
#include "media/registry/AvRegistry.h"
#include "tests/support/RunTool.h"
#include "tests/support/TestEnvironment.h"

namespace fs = std::filesystem;
using fenwix::test::RunTool;

namespace {

// Reference samples for a comparison: the ffmpeg tool decodes the first audio stream to raw 16-bit
// little-endian samples in a temporary folder and the whole file is read back. A failed run is
// recorded but does not stop the test, so callers check for an empty result.
std::vector<uint8_t> FfmpegPcm(const fs::path& file) {
  const fs::path raw = fenwix::test::MakeTempDir("pcm") / "out.raw";
  const auto r =
      RunTool({"ffmpeg", "-v", "error", "-y", "-i", file.string(), "-map", "0:a:0", "-f", "s16le", raw.string()});
  EXPECT_EQ(r.code, 0) << r.err;
  std::ifstream in(raw, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class MediaComponentsTest : public testing::Test {
 protected:
  // Runs once before the first test of the suite; the tests then share the registered list instead
  // of building their own.
  static void SetUpTestSuite() { ASSERT_TRUE(ApplyMediaComponents(false)) << AvLoadError().toStdString(); }
};

// Searches the registry's input formats for an entry that carries an own component of that name.
// Entries with a null own are passed over, and null comes back when no name fits.
const TAvComponent* OwnDemuxer(const char* name) {
  for (const TAvRegistryEntry& e : InputFormats())
    if (e.own && std::string(e.own->name) == name) return e.own;
  return nullptr;
}

}  // namespace

TEST_F(MediaComponentsTest, OwnDemuxersComeBeforeFfmpegsAndApplyingAgainKeepsTheList) {
  const auto before = InputFormats();
  // Two own entries plus at least one more; the check also keeps the indexing below within the
  // list.
  ASSERT_GE(before.size(), 3u);
  EXPECT_TRUE(before[0].own && before[1].own);
  EXPECT_TRUE(OwnDemuxer("AVI") && OwnDemuxer("Real"));
  ASSERT_TRUE(ApplyMediaComponents(false));
  EXPECT_EQ(InputFormats().size(), before.size());
  // Must stop the test when the list is empty, because front() on an empty list is undefined.
  ASSERT_FALSE(DecodersFor(AV_CODEC_ID_COOK).empty());
  EXPECT_TRUE(DecodersFor(AV_CODEC_ID_COOK).front().codec);  // FFmpeg's own serves first
}

TEST_F(MediaComponentsTest, AviAndRealMediaFilesAreReadByOurDemuxers) {
  const struct {
    fs::path file;
    const char* type;
  } cases[] = {{avitest::AviFixture("asp_mp3"), "AVI"},
               {avitest::AviFixture("mjpeg_pcm"), "AVI"},
               {rmtest::RmFixture("rv20_ac3"), "Real"},
               {rmtest::RmFixture("rv10_144"), "Real"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file.string());
    auto file = fenwix::test::InputFileFor(c.file);
    ASSERT_TRUE(file->open()) << file->error_text().toStdString();
    EXPECT_EQ(file->file_type().toStdString(), c.type);
    // A file read by an own demuxer has no FFmpeg input format to show, so null here tells which
    // side opened it.
    EXPECT_EQ(file->file_iformat(), nullptr);
    EXPECT_EQ(file->av_file_type(), AVF_AUDIOVIDEO);
    EXPECT_TRUE(file->Sync_Ok());
    const auto pcm = fenwix::test::DecodeAllAudio(*file);
    // Exactly one audio stream, so pcm[0] is the same stream that ffmpeg's 0:a:0 picks.
    ASSERT_EQ(pcm.size(), 1u);
    const auto expected = FfmpegPcm(c.file);
    // Two empty results would compare equal, so an empty reference fails first.
    ASSERT_FALSE(expected.empty());
    // The sizes are compared on their own so that a difference shows as numbers; the content check
    // below only says yes or no.
    EXPECT_EQ(pcm[0].size(), expected.size());
    EXPECT_TRUE(pcm[0] == expected);
  }
}

// Back to the start by a byte seek to 0: the same packets again.
TEST_F(MediaComponentsTest, AByteSeekToTheStartReadsTheSamePacketsAgain) {
  for (const auto& [file, demuxer] :
       {std::pair{avitest::AviFixture("asp_mp3"), "AVI"}, std::pair{rmtest::RmFixture("rv20_ac3"), "Real"}}) {
    SCOPED_TRACE(demuxer);
    const QString name = QString::fromStdString(file.string());
    TAvFormatInput input(TQelFileStream::Create_to_read(name), name,
                         QString::fromStdString(file.parent_path().string()), *OwnDemuxer(demuxer));
    // If the file had been handed to FFmpeg, the seek below would exercise FFmpeg's demuxer
    // instead.
    ASSERT_TRUE(input.OwnDemuxer());
    // Reads to the end and keeps stream, dts, size and flags of each packet; the payload itself is
    // not compared. The one packet is reused, so its data is released before the next read.
    const auto read = [&] {
      std::vector<std::tuple<int, int64_t, int, int>> packets;
      TAvPacketPtr packet = MakeAvPacket();
      while (input.ReadFrame(packet.get()) >= 0) {
        packets.emplace_back(packet->stream_index, packet->dts, packet->size, packet->flags);
        Avcodec().av_packet_unref(packet.get());
      }
      return packets;
    };
    const auto first = read();
    // Keeps the later equality from passing on two empty or nearly empty lists.
    EXPECT_GT(first.size(), 20u);
    // With the byte flag the second argument is a file position, and -1 names no particular
    // stream.
    ASSERT_GE(input.SeekFrame(-1, 0, AVSEEK_FLAG_BYTE), 0);
    EXPECT_EQ(read(), first);
  }
}

TEST_F(MediaComponentsTest, DvInAviIsHandedToFfmpegsAviDemuxer) {
  const fs::path dv = fenwix::test::MakeTempDir("dv") / "dv.avi";
  ASSERT_EQ(RunTool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc=size=720x576:rate=25:duration=0.2", "-c:v",
                     "dvvideo", "-pix_fmt", "yuv420p", dv.string()})
                .code,
            0);
  const TAvComponent* avi = OwnDemuxer("AVI");
  ASSERT_TRUE(avi);
  const QString name = QString::fromStdString(dv.string());
  TAvFormatInput input(TQelFileStream::Create_to_read(name), name, QString::fromStdString(dv.parent_path().string()),
                       *avi);
  // The own AVI component was passed in, yet the input reports that it is not in use: the
  // hand-over happened during construction.
  EXPECT_FALSE(input.OwnDemuxer());
  ASSERT_TRUE(input.Context()->iformat);
  EXPECT_STREQ(input.Context()->iformat->name, "avi");
  ASSERT_EQ(input.Context()->nb_streams, 1u);
  EXPECT_EQ(input.Context()->streams[0]->codecpar->codec_id, AV_CODEC_ID_DVVIDEO);
  TAvPacketPtr packet = MakeAvPacket();
  int packets = 0;
  while (input.ReadFrame(packet.get()) >= 0) {
    ++packets;
    Avcodec().av_packet_unref(packet.get());
  }
  // 0.2 seconds at 25 pictures a second make 5 pictures, and DV stores each picture as one packet.
  EXPECT_EQ(packets, 5);
}
