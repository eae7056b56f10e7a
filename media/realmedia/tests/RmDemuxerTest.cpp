// The RealMedia reader against FFmpeg's "rm" demuxer on files made by ffmpeg, and its
// own rules on hand-made files.
#include <gtest/gtest.h>

#include <sstream>

#include "media/ff/AvLibraries.h"
#include "media/realmedia/RmDemuxerRegistration.h"
#include "media/realmedia/tests/RmTestFiles.h"
#include "media/registry/tests/DemuxerFrameMd5.h"
#include "foundation/streams/tests/MemoryStream.h"
#include "media/ff/AvOwners.h"
#include "media/registry/ByteReader.h"
#include "tests/support/RunTool.h"

using namespace rmtest;

namespace {

// The FFmpeg libraries are loaded once, before the first test; a failed load fails the suite's
// setup.
class RmDemuxerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(LoadAvLibraries(false)); }
};

// One packet as both readers report it. The defaulted comparison lets whole maps be compared, and
// the stream operator makes a mismatch readable.
struct TRow {
  int64_t dts;
  int size;
  bool key;
  bool operator==(const TRow&) const = default;
};
std::ostream& operator<<(std::ostream& os, const TRow& r) {
  return os << "{" << r.dts << " " << r.size << (r.key ? " K}" : "}");
}

// Per stream: dts (ms), size and, for video, the key flag (audio leaves without one).
std::map<int, std::vector<TRow>> FfprobeRows(const std::filesystem::path& file, int video) {
  // One line per packet, such as "0,40,37,K__". A line that does not yield all four fields, for
  // example with N/A as its dts, is passed over.
  const auto r = fenwix::test::RunTool({"ffprobe", "-v", "error", "-show_entries", "packet=stream_index,dts,size,flags",
                                        "-of", "csv=p=0", file.string()});
  std::map<int, std::vector<TRow>> rows;
  std::istringstream in(r.out);
  for (std::string line; std::getline(in, line);) {
    int stream = 0, size = 0;
    long long dts = 0;
    // Seven characters at most are scanned, which leaves room for the terminating zero.
    char flags[8] = {};
    if (std::sscanf(line.c_str(), "%d,%lld,%d,%7s", &stream, &dts, &size, flags) != 4) continue;
    rows[stream].push_back({dts, size, stream == video && flags[0] == 'K'});
  }
  return rows;
}

// Compares first the packets, then the decoded frames, so a failure shows whether demuxing or the
// codec setup is at fault. Stream 0 is the video and stream 1 the audio, in the order RmFixture
// passes its inputs.
TEST_F(RmDemuxerTest, PacketsAndFramesMatchFfmpeg) {
  for (const char* name : {"rv20_ac3", "rv10_144"}) {
    SCOPED_TRACE(name);
    const auto file = RmFixture(name);
    const TRmRead ours = ReadWithRm(ReadBytes(file));
    ASSERT_EQ(ours.header, 0);
    ASSERT_EQ(ours.out.streams.size(), 2u);
    std::map<int, std::vector<TRow>> rows;
    for (const TPacket& p : ours.packets) rows[p.stream].push_back({p.dts, int(p.data.size()), p.key});
    // Rows are grouped by stream, so the order within a stream must match but not how the streams
    // interleave.
    EXPECT_EQ(rows, FfprobeRows(file, 0));

    TRmDemuxer rm;
    std::map<int, AVSampleFormat> formats;
    // This call must come before the reference is made: it fills formats, which picks the PCM
    // encoder. Hashes agree only if both sides write samples of the same format.
    const auto frames = fenwix::test::DemuxedFrameMd5s(rm, file, formats);
    const auto theirs =
        fenwix::test::FfmpegFrameMd5s(file, formats[1] == AV_SAMPLE_FMT_S16 ? "pcm_s16le" : "pcm_f32le");
    for (const auto& [stream, md5s] : theirs) {
      SCOPED_TRACE("stream " + std::to_string(stream));
      ASSERT_FALSE(md5s.empty());
      EXPECT_EQ(frames.at(stream), md5s);
    }
  }
}

// Checks the tag with the two bytes after it, then the least size. The zeros behind the 8 probed
// bytes are the padding FFmpeg's probe functions may read.
TEST_F(RmDemuxerTest, Probe) {
  std::string rmf = ".RMF" + std::string(2, '\0') + "xy" + std::string(AVPROBE_PADDING_SIZE, '\0');
  AVProbeData probe{"x.rm", reinterpret_cast<unsigned char*>(rmf.data()), 8, nullptr};
  EXPECT_EQ(RmReadProbe(&probe), 100);
  rmf[5] = 1;
  EXPECT_EQ(RmReadProbe(&probe), 0);
  // The bytes are valid again, so the short size alone must cause the refusal.
  probe.buf_size = 6;
  rmf[5] = 0;
  EXPECT_EQ(RmReadProbe(&probe), 0);
}

const std::string kRv20Extra = Be32(0x00000008) + Be32(0x20103001);

// A fragment header: type in the top bits, sequence, then 14-bit numbers.
std::string Fragment(unsigned type, unsigned seq, unsigned length, unsigned offset, const std::string& bytes) {
  // The 0x4000 bit marks a number held in one word, so length and offset must stay below 0x4000.
  // Type 3 has no sequence byte; for type 2 the offset counts from the frame's end. Type 0,
  // sequence 1, length 12, offset 0 gives 00 01 40 0C 40 00 00.
  std::string h = std::string(1, char(type << 6));
  if (type != 3) h += char(seq);
  return h + Be16(0x4000 | length) + Be16(0x4000 | offset) + char(0) + bytes;
}

// Parts one and two go to offsets 0 and 4. The last part's offset 4 counts from the end, so it
// lands at 12 - 4 = 8 and completes the frame.
TEST_F(RmDemuxerTest, VideoFrameFromThreePacketsCarriesItsSliceTable) {
  const std::vector<std::string> mdprs = {Mdpr(0, "video/x-pn-realvideo", VideoSpecific("RV20", kRv20Extra))};
  const TRmRead read = ReadWithRm(RmFile(
      mdprs, {Packet(0, 40, true, Fragment(0, 1, 12, 0, "AAAA")), Packet(0, 40, false, Fragment(0, 2, 12, 4, "BBBB")),
              Packet(0, 40, false, Fragment(2, 3, 12, 4, "CCCC"))}));
  ASSERT_EQ(read.packets.size(), 1u);
  const std::string& d = read.packets[0].data;
  // The packet is the number of slices less one, an 8-byte entry per slice, then the 12 frame
  // bytes: 37 in all.
  ASSERT_EQ(d.size(), 1u + 3 * 8 + 12);
  EXPECT_EQ(d[0], 2);
  for (int i = 0; i < 3; ++i) {
    // An entry is a little-endian 1 followed by the slice's little-endian offset: 0, 4, 8.
    EXPECT_EQ(d.substr(size_t(1 + 8 * i), 8), std::string("\1\0\0\0", 4) + char(4 * i) + std::string(3, '\0'));
  }
  EXPECT_EQ(d.substr(25), "AAAABBBBCCCC");
  EXPECT_EQ(read.packets[0].dts, 40);
  // The flag comes from the packet that started the frame; the two later packets are not key
  // packets.
  EXPECT_TRUE(read.packets[0].key);
}

// The first part would start at 4 - 9 = -5, the second has sequence 2 with no frame open, and the
// third claims 0x3FFFFFFF bytes. None may yield a packet or keep the last payload from being read.
TEST_F(RmDemuxerTest, BrokenFragmentsAreDroppedWithoutHarm) {
  const std::vector<std::string> mdprs = {Mdpr(0, "video/x-pn-realvideo", VideoSpecific("RV20", kRv20Extra))};
  // A last part whose offset lies past its frame; a part without a frame; a type-3 frame
  // longer than the file; then two frames inside one packet.
  const std::string two = std::string(1, char(0xC0)) + Be16(0x4003) + Be16(0x4000) + char(0) + "xyz" +
                          std::string(1, char(0xC0)) + Be16(0x4002) + Be16(0x4000) + char(0) + "uv";
  const TRmRead read = ReadWithRm(RmFile(
      mdprs, {Packet(0, 0, true, Fragment(2, 1, 4, 9, "abcd")), Packet(0, 10, true, Fragment(0, 2, 8, 4, "abcd")),
              Packet(0, 20, true, std::string(1, char(0xC0)) + Be16(0x3FFF) + Be16(0xFFFF) + Be16(0) + char(0) + "q"),
              Packet(0, 30, true, two)}));
  ASSERT_EQ(read.packets.size(), 2u);
  // One slice takes 1 + 8 bytes ahead of the frame, hence 9. Both frames come from the same
  // payload.
  EXPECT_EQ(read.packets[0].data.substr(9), "xyz");
  EXPECT_EQ(read.packets[1].data.substr(9), "uv");
  EXPECT_EQ(read.packets[1].dts, 30);
}

TEST_F(RmDemuxerTest, WholeFrameInAPacketIsDelivered) {
  const std::vector<std::string> mdprs = {Mdpr(0, "video/x-pn-realvideo", VideoSpecific("RV20", kRv20Extra))};
  // Type 1: a header byte, a sequence byte, then the frame.
  const TRmRead read = ReadWithRm(RmFile(mdprs, {Packet(0, 80, true, std::string("\x40\x01", 2) + "wholeframe")}));
  ASSERT_EQ(read.packets.size(), 1u);
  EXPECT_EQ(read.packets[0].data, std::string(1, '\0') + std::string("\1\0\0\0\0\0\0\0", 8) + "wholeframe");
  EXPECT_EQ(read.packets[0].dts, 80);
}

// All 42 sub-packets carry a different byte value, so any one in the wrong place shows up in the
// comparison.
TEST_F(RmDemuxerTest, GenrSuperblockIsDeinterleaved) {
  // h = 14 rows of w = 12 bytes, sub-packets of sps = 4: each packet's three sub-packets
  // go to rows sps * (h * x + 7 * (y % 2) + y / 2).
  const int h = 14, w = 12, sps = 4;
  const std::vector<std::string> mdprs = {
      Mdpr(1, "audio/x-pn-realaudio", RaV4("cook", "genr", h, w, sps, w, std::string(8, '\0')))};
  std::vector<std::string> packets;
  for (int y = 0; y < h; ++y) {
    std::string payload;
    for (int x = 0; x < w / sps; ++x) payload += std::string(sps, char(y * 3 + x));
    packets.push_back(Packet(1, uint32_t(y), y == 0, payload));
  }
  packets.push_back(Packet(1, 99, false, std::string(w, 'z')));  // the start of an unfinished superblock
  const TRmRead read = ReadWithRm(RmFile(mdprs, packets));
  // The extra packet opens a second superblock that never gets its other 13 rows, so it must not
  // be delivered.
  ASSERT_EQ(read.packets.size(), 1u);
  const std::string& block = read.packets[0].data;
  ASSERT_EQ(block.size(), size_t(h * w));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w / sps; ++x)
      EXPECT_EQ(block[size_t(sps * (h * x + ((h + 1) / 2) * (y % 2) + y / 2))], char(y * 3 + x)) << y << " " << x;
  // The block takes the time of its first packet. Audio leaves without a key flag although that
  // packet had one.
  EXPECT_EQ(read.packets[0].dts, 0);
  EXPECT_FALSE(read.packets[0].key);
}

// ParseCook divides by sps and sizes its storage as h * w in an int, so such values have to be
// refused while the header is read. 0xFFFF * 0xFFFF is 4294836225, more than an int holds.
TEST_F(RmDemuxerTest, SuperblocksWithoutRowsAreRefused) {
  for (const auto& [h, sps] : {std::pair{0, 4}, std::pair{14, 0}}) {
    const std::vector<std::string> mdprs = {Mdpr(1, "audio/x-pn-realaudio", RaV4("cook", "genr", h, 12, sps, 12, ""))};
    EXPECT_EQ(ReadWithRm(RmFile(mdprs, {})).header, AVERROR(EINVAL)) << h << " " << sps;
  }
  const std::vector<std::string> huge = {
      Mdpr(1, "audio/x-pn-realaudio", RaV4("cook", "Int4", 0xFFFF, 0xFFFF, 1, 1, ""))};
  EXPECT_EQ(ReadWithRm(RmFile(huge, {})).header, AVERROR(EINVAL));
}

// 96 * 3 bytes are 576 nibbles, or 96 blocks of 6. The reordering swaps pairs of blocks, so a
// second pass undoes the first.
TEST_F(RmDemuxerTest, SiprReorderTwiceRestoresTheBlock) {
  TRawPacket_Storage s(0, 0, 0, 96 * 3);
  for (int i = 0; i < s.size(); ++i) s.data()[i] = uint8_t(i * 7 + 1);
  const std::string before(reinterpret_cast<const char*>(s.data()), size_t(s.size()));
  s.reorder_sipr(6);
  const std::string once(reinterpret_cast<const char*>(s.data()), size_t(s.size()));
  EXPECT_NE(once, before);
  // Block 0 (nibbles 0-5, bytes 0-2) and block 63 (bytes 189-191) swapped.
  EXPECT_EQ(once.substr(0, 3), before.substr(189, 3));
  s.reorder_sipr(6);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(s.data()), size_t(s.size())), before);
}

TEST_F(RmDemuxerTest, Ac3WordsAreSwappedAndAacUnitsSplit) {
  const std::vector<std::string> mdprs = {
      Mdpr(0, "audio/x-pn-realaudio", RaV4("dnet", "Int0", 1, 4, 0, 4, "")),
      Mdpr(1, "audio/x-pn-realaudio", RaV4("raac", "Int0", 1, 4, 0, 4, "\2\x14\x08"))};
  // Count 3 in bits 4-7, then the sizes 2, 3 and 1, then the six bytes they divide into "ab",
  // "cde" and "f".
  const std::string aac = Be16(0x30) + Be16(2) + Be16(3) + Be16(1) + "abcdef";
  const TRmRead read = ReadWithRm(RmFile(mdprs, {Packet(0, 5, true, "0B77xy"), Packet(1, 7, true, aac)}));
  ASSERT_EQ(read.packets.size(), 4u);
  EXPECT_EQ(read.packets[0].data, "B077yx");
  EXPECT_EQ(read.packets[1].data, "ab");
  EXPECT_EQ(read.packets[1].dts, 7);
  EXPECT_EQ(read.packets[2].data, "cde");
  EXPECT_EQ(read.packets[2].dts, AV_NOPTS_VALUE);
  EXPECT_EQ(read.packets[3].data, "f");
  // The AC-3 stream has no extradata; the AAC stream keeps two of the three bytes given.
  EXPECT_EQ(read.extradata_sizes, (std::vector<int>{0, 2}));
}

// Three audio packets, then an INDX chain whose second link points back at the first.
std::string IndexedFile(const std::string& second_header, uint32_t& second_at) {
  const std::vector<std::string> mdprs = {Mdpr(0, "audio/x-pn-realaudio", RaV4("dnet", "Int0", 1, 4, 0, 4, ""))};
  const size_t start = DataStart(mdprs);
  const std::string p0 = Packet(0, 0, true, "aaaa"), p1 = second_header + Packet(0, 100, true, "bbbb").substr(2);
  const std::string p2 = Packet(0, 200, true, "cccc");
  second_at = uint32_t(start + p0.size());
  const uint32_t index_at = uint32_t(start + p0.size() + p1.size() + p2.size());
  // An entry takes 14 bytes, so three make the 42 added to the 20-byte chunk header below.
  // Positions are absolute and point at packet headers.
  const auto entry = [](uint32_t ts, uint32_t pos, uint32_t n) { return Be16(0) + Be32(ts) + Be32(pos) + Be32(n); };
  const std::string entries =
      entry(0, uint32_t(start), 0) + entry(100, second_at, 1) + entry(200, uint32_t(second_at + p1.size()), 2);
  // The link to the next index holds this chunk's own position, so a reader that followed it
  // blindly would loop forever.
  const std::string indx = "INDX" + Be32(20 + 42) + Be16(0) + Be32(3) + Be16(0) + Be32(index_at) + entries;
  return RmFile(mdprs, {p0, p1, p2}, index_at, indx);
}

TEST_F(RmDemuxerTest, IndexSeeksAndEndsTheData) {
  uint32_t second_at = 0;
  const std::string bytes = IndexedFile(Be16(0), second_at);
  EXPECT_EQ(ReadWithRm(bytes).packets.size(), 3u);  // the INDX chunk ends the data

  TTestMemoryStream stream(bytes);
  ByteReader reader(stream);
  TRmDemuxer rm;
  DemuxOutput out;
  ASSERT_EQ(rm.read_header(reader, out), 0);
  TAvPacketPtr packet = MakeAvPacket();
  // Between 100 and 200, a backward seek must choose 100.
  ASSERT_EQ(rm.read_seek(0, 150, AVSEEK_FLAG_BACKWARD), 0);
  ASSERT_EQ(rm.read_packet(packet.get()), 0);
  EXPECT_EQ(packet->dts, 100);
  // The reported position is that of the payload, 12 header bytes after the indexed one.
  EXPECT_EQ(packet->pos, second_at + 12);
  av_packet_unref(packet.get());
  // No entry lies at or after 250, so the forward seek fails.
  EXPECT_EQ(rm.read_seek(0, 250, 0), -1);
  rm.close();
}

TEST_F(RmDemuxerTest, CorruptHeaderResumesAtTheNextIndexedPacket) {
  uint32_t second_at = 0;
  // The second packet's version is 2: reading goes on at the third, the next indexed one.
  const TRmRead read = ReadWithRm(IndexedFile(Be16(2), second_at));
  ASSERT_EQ(read.packets.size(), 2u);
  EXPECT_EQ(read.packets[0].dts, 0);
  EXPECT_EQ(read.packets[1].dts, 200);
}

}  // namespace
