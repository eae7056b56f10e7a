// The AVI reader against FFmpeg's "avi" demuxer on files made by ffmpeg, and its own
// rules on hand-made files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "foundation/streams/tests/MemoryStream.h"
#include "mediaio/avi/AviDemuxerRegistration.h"
#include "mediaio/avi/tests/AviFixtures.h"
#include "mediaio/avi/tests/AviTestFiles.h"
#include "media/ff/AvLibraries.h"
#include "media/ff/AvOwners.h"
#include "media/registry/ByteReader.h"
#include "mediaio/rawvideo/RawVideoFormats.h"
#include "media/fourcc/FourCC.h"

using namespace avitest;

namespace {

// Fixture of the tests here. It keeps no members, so tests share only the FFmpeg libraries and the
// fixture files on disk; each test builds its own reader.
class AviDemuxerTest : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite. The packet, rescale and demuxer calls below need
  // FFmpeg's libraries in place, so the load cannot wait for a test body.
  static void SetUpTestSuite() { ASSERT_TRUE(LoadAvLibraries(false)); }
};

// FFmpeg's rows, with a frame-timed stream's times moved by the empty chunks before each
// packet (frame: the stream's frame in microseconds).
std::vector<TPacketRow> CountingEmptyChunks(std::vector<TPacketRow> rows, const std::vector<int64_t>& empty, int stream,
                                            double frame) {
  // Rows of other streams pass through unchanged. With an MP3 frame of 26122.449 us, a packet at 0
  // us with two empty chunks before it becomes llround(52244.898) = 52245 us.
  for (TPacketRow& r : rows) {
    if (r.stream != stream) continue;
    // File position stands in for time order, so the empty chunks need no times of their own. The
    // whole count is multiplied before rounding, which keeps rounding errors from adding up along
    // the stream.
    const auto before = std::ranges::count_if(empty, [&](int64_t at) { return at < r.pos; });
    if (before) r.dts_us = std::llround(double(r.dts_us) + double(before) * frame);
  }
  return rows;
}

// Compares stream by stream, so how the two sides interleave their streams is not checked, only
// the order within one. The ASSERT lines return from this function alone; a caller's loop goes on
// to its next file.
void ExpectSamePackets(const std::vector<TPacketRow>& ours, const std::vector<TPacketRow>& theirs, int streams) {
  // An ffprobe run that printed no packets is reported here, before the counts below are compared.
  ASSERT_FALSE(theirs.empty());
  // Every stream and every packet counts, so a stream one side leaves out fails too.
  int their_streams = 0;
  // ffprobe's rows carry no stream count, so it is taken as the highest index plus one: rows of
  // streams 0 and 1 give 2. A last stream without packets would not be counted.
  for (const TPacketRow& r : theirs) their_streams = std::max(their_streams, r.stream + 1);
  ASSERT_EQ(streams, their_streams);
  ASSERT_EQ(ours.size(), theirs.size());
  for (int s = 0; s < streams; ++s) {
    SCOPED_TRACE("stream " + std::to_string(s));
    const std::vector<TPacketRow> a = OfStream(ours, s), b = OfStream(theirs, s);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
      // One microsecond of slack, because each side rounds to microseconds on its own: ours by
      // av_rescale_q, theirs by ffprobe's printed decimals. Size, position and key flag must match
      // exactly.
      EXPECT_NEAR(a[i].dts_us, b[i].dts_us, 1) << i;
      EXPECT_EQ(a[i].size, b[i].size) << i;
      EXPECT_EQ(a[i].pos, b[i].pos) << i;
      EXPECT_EQ(a[i].key, b[i].key) << i;
    }
  }
}

// ffprobe's packets of an ffmpeg file, its MP3 stream (1) timed as our reader times it.
std::vector<TPacketRow> TheirPackets(const std::filesystem::path& file, const std::filesystem::path& source) {
  // The empty chunks are looked up in source, not in file, because file may have lost its idx1.
  // That works as long as both have the same bytes up to the index, which keeps the positions
  // valid for both.
  return CountingEmptyChunks(FfprobePackets(file), EmptyChunks(source, "01wb"), 1, 1152 * 1e6 / 44100);
}

TEST_F(AviDemuxerTest, PacketsMatchFfmpegsAviDemuxer) {
  for (const char* name : {"asp_mp3", "mjpeg_pcm", "h264_ac3", "no_index", "odml"}) {
    SCOPED_TRACE(name);
    const auto file = AviFixture(name);
    const TAviRead ours = ReadWithAvi(file);
    ASSERT_EQ(ours.header, 0);
    EXPECT_EQ(ours.last, AVERROR_EOF);
    // Only these two hold MP3 audio and need the shifted times. The others are compared with
    // ffprobe's rows as they are.
    const bool mp3 = std::string(name) == "asp_mp3" || std::string(name) == "no_index";
    ExpectSamePackets(ours.packets, mp3 ? TheirPackets(file, AviFixture("asp_mp3")) : FfprobePackets(file),
                      int(ours.out.streams.size()));
  }
}

TEST_F(AviDemuxerTest, BrokenIndexIsRepairedOrReplacedByAScan) {
  // The expected rows come from the intact file, not from ffprobe on the damaged ones, so the
  // reader has to recover each packet in full, with its time, position and key flag.
  const std::vector<TPacketRow> truth = TheirPackets(AviFixture("asp_mp3"), AviFixture("asp_mp3"));
  for (const char* name : {"bad_entry", "bad_entries"}) {
    SCOPED_TRACE(name);
    const TAviRead ours = ReadWithAvi(AviFixture(name));
    ASSERT_EQ(ours.header, 0);
    ExpectSamePackets(ours.packets, truth, 2);
  }
}

TEST_F(AviDemuxerTest, CutFileTakesTheDurationOfItsPackets) {
  const TAviRead whole = ReadWithAvi(AviFixture("asp_mp3"));
  const TAviRead cut = ReadWithAvi(AviFixture("cut"));
  ASSERT_EQ(cut.header, 0);
  // The cut also removes idx1, so the packets come without an index. The two checks below make
  // sure that the cut left some video frames and lost others; otherwise the duration checks would
  // prove nothing.
  const size_t frames = OfStream(cut.packets, 0).size();
  ASSERT_GT(frames, 0u);
  ASSERT_LT(frames, OfStream(whole.packets, 0).size());
  EXPECT_GE(whole.out.duration, 1000000);
  EXPECT_LT(cut.out.duration, whole.out.duration);
  // 40000 us is one frame at 25 fps, so 15 frames would need at least 600000 us. It is a lower
  // bound only, while the video stream's own duration, counted in frames, must match exactly.
  EXPECT_GE(cut.out.duration, int64_t(frames) * 40000);
  EXPECT_EQ(cut.out.streams[0].duration, int64_t(frames));
}

TEST_F(AviDemuxerTest, ProbeAndFormTypes) {
  const std::vector<TStreamSpec> video = {{Strh("vids", "XXXX", 1, 25, 1), Bih(64, 48, "XXXX")}};
  const std::vector<TPacketSpec> one = {{"00dc", "abcd"}};
  // Probe score and header result are listed apart because they can differ: a file that starts
  // with the AVIX form scores 0 in the probe, yet the reader opens it and finds its packet.
  struct TCase {
    std::string form;
    int probe, header;
  } cases[] = {{"AVI ", 100, 0}, {"AVI\x19", 100, 0}, {"AVIX", 0, 0}, {"WAVE", 0, AVERROR_INVALIDDATA}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.form);
    TAviLayout layout;
    layout.form = c.form;
    std::string bytes = BuildAvi(video, one, layout);
    // FFmpeg's probe contract wants zeroed padding behind the buffer, and buf_size must not count
    // it, hence the subtraction below. The reader then gets the padded bytes too and must still
    // return just one packet.
    bytes.resize(bytes.size() + AVPROBE_PADDING_SIZE);
    AVProbeData probe{"x.avi", reinterpret_cast<unsigned char*>(bytes.data()), int(bytes.size()) - AVPROBE_PADDING_SIZE,
                      nullptr};
    EXPECT_EQ(AviReadProbe(&probe), c.probe);
    const TAviRead read = ReadWithAvi(bytes);
    EXPECT_EQ(read.header, c.header);
    if (c.header == 0) {
      EXPECT_EQ(read.packets.size(), 1u);
    }
  }
  // Twelve bytes, a RIFF-like header with nothing behind it: enough for the probe to score 100,
  // while read_header finds no streams to read and must refuse it.
  std::string on2 = "ON2 " + Le32(4) + "ON2f" + std::string(AVPROBE_PADDING_SIZE, '\0');
  AVProbeData probe{"x.avi", reinterpret_cast<unsigned char*>(on2.data()), 12, nullptr};
  EXPECT_EQ(AviReadProbe(&probe), 100);
  EXPECT_EQ(ReadWithAvi(on2).header, AVERROR_INVALIDDATA);
}

TEST_F(AviDemuxerTest, DvIsLeftToFfmpegsReader) {
  const std::vector<TPacketSpec> one = {{"00dc", "abcd"}};
  // The result comes from read_header itself, so no packet is read. DV is recognised both as an
  // ordinary video stream with the dvsd code and, below, by the interleaved stream type iavs.
  EXPECT_EQ(ReadWithAvi(BuildAvi({{Strh("vids", "dvsd", 1, 25, 1), Bih(720, 576, "dvsd")}}, one)).header,
            TAviDemuxer::kUseLibraryAvi);
  EXPECT_EQ(ReadWithAvi(BuildAvi({{Strh("iavs", "dvsd", 1, 25, 1), Bih(720, 576, "dvsd")}}, one)).header,
            TAviDemuxer::kUseLibraryAvi);
}

TEST_F(AviDemuxerTest, ZeroLengthChunksInTheHeader) {
  const std::vector<TPacketSpec> one = {{"00dc", "abcd"}};
  // A zero-length JUNK or LIST is passed over; another empty tag ends the walk before
  // the second stream, and the first stream's packets are still found.
  for (const auto& [empty, streams] : {std::pair{"JUNK", 2}, std::pair{"LIST", 2}, std::pair{"ABCD", 1}}) {
    SCOPED_TRACE(empty);
    // The empty chunk lies inside the first stream's list, after its format, so whatever stops the
    // walk there also hides the second stream. The main header announces two streams in all three
    // cases.
    const std::vector<TStreamSpec> two = {{Strh("vids", "XXXX", 1, 25, 1), Bih(64, 48, "XXXX") + Chunk(empty, "")},
                                          {Strh("vids", "YYYY", 1, 25, 1), Bih(64, 48, "YYYY")}};
    const TAviRead read = ReadWithAvi(BuildAvi(two, one));
    ASSERT_EQ(read.header, 0);
    EXPECT_EQ(int(read.out.streams.size()), streams);
  }
}

TEST_F(AviDemuxerTest, AbsoluteAndRelativeIdx1GiveTheSamePositions) {
  const std::vector<TStreamSpec> video = {{Strh("vids", "XXXX", 1, 25, 3), Bih(64, 48, "XXXX")}};
  // The five bytes of "first" are padded to six, so offsets have to count the pad byte. From
  // "movi" the chunks lie at 4, 18 and 32; from the file's start the same chunks lie at 224, 238
  // and 252.
  const std::vector<TPacketSpec> packets = {{"00dc", "first"}, {"00dc", "second"}, {"00dc", "third!"}};
  TAviLayout absolute;
  absolute.absolute = true;
  const TAviRead a = ReadWithAvi(BuildAvi(video, packets, absolute));
  const TAviRead r = ReadWithAvi(BuildAvi(video, packets));
  ASSERT_EQ(a.packets.size(), 3u);
  // Rows are compared whole, so data positions, sizes, times and key flags must agree whichever
  // base the index uses.
  EXPECT_EQ(a.packets, r.packets);
  EXPECT_EQ(a.packets[2].size, 6);
}

TEST_F(AviDemuxerTest, EqualTimesComeOutInStreamOrder) {
  const std::vector<TStreamSpec> two = {{Strh("vids", "XXXX", 1, 25, 1), Bih(64, 48, "XXXX")},
                                        {Strh("vids", "YYYY", 1, 25, 1), Bih(64, 48, "YYYY")}};
  // Stream 1's chunk is stored first on purpose. Both packets are frame 0 of a 25 fps stream, so
  // with equal times the lower stream index must win over the order in the file.
  const TAviRead read = ReadWithAvi(BuildAvi(two, {{"01dc", "one"}, {"00dc", "zero"}}));
  ASSERT_EQ(read.packets.size(), 2u);
  EXPECT_EQ(read.packets[0].stream, 0);
  EXPECT_EQ(read.packets[1].stream, 1);
}

TEST_F(AviDemuxerTest, Mp3IsTimedByBytesOrByFrames) {
  // The data is filled with 0xFF because audio of zero bytes at a stream's start is skipped, as
  // LeadingZeroAudioIsSkippedAndStartsTheStream checks. The ids start with 01 because stream 0 is
  // a video stream without packets.
  const std::vector<TPacketSpec> packets = {
      {"01wb", std::string(400, '\xFF')}, {"01wb", std::string(400, '\xFF')}, {"01wb", std::string(400, '\xFF')}};
  // The stream length stays 3 in both calls; only scale, rate and block align change, and they
  // decide how the packets are timed. By bytes, 400 / 16000 s is 25000 us; by frames, 1152 / 44100
  // s is 26122 us.
  const auto times = [&](uint32_t scale, uint32_t rate, uint32_t align) {
    const std::vector<TStreamSpec> streams = {
        {Strh("vids", "XXXX", 1, 25, 0), Bih(64, 48, "XXXX")},
        {Strh("auds", std::string(4, '\0'), scale, rate, 3), Wfx(0x55, 2, 44100, 16000, align, 0)}};
    std::vector<int64_t> us;
    for (const TPacketRow& r : ReadWithAvi(BuildAvi(streams, packets)).packets) us.push_back(r.dts_us);
    return us;
  };
  // CBR: nBlockAlign 1, times from the bytes before at 16000 bytes a second.
  EXPECT_EQ(times(1, 16000, 1), (std::vector<int64_t>{0, 25000, 50000}));
  // VBR: 1152 samples a frame at 44100 Hz, dwLength = the packet count.
  EXPECT_EQ(times(1152, 44100, 1152), (std::vector<int64_t>{0, 26122, 52245}));
}

TEST_F(AviDemuxerTest, LeadingZeroAudioIsSkippedAndStartsTheStream) {
  const std::vector<TStreamSpec> streams = {
      {Strh("auds", std::string(4, '\0'), 1, 8000, 0), Wfx(0x55, 1, 8000, 8000, 1, 0)}};
  // Only leading zeros count: this packet begins with two but has data after them, so it is kept
  // whole at 100 bytes, while the first packet, all zeros, is dropped.
  const std::string second = std::string(2, '\0') + std::string(98, '\xFF');
  const TAviRead read = ReadWithAvi(BuildAvi(streams, {{"00wb", std::string(100, '\0')}, {"00wb", second}}));
  ASSERT_EQ(read.packets.size(), 1u);
  EXPECT_EQ(read.packets[0].size, 100);
  // The dropped packet still takes up time: its 100 bytes at 8000 bytes a second put this one at
  // 12500 us.
  EXPECT_EQ(read.packets[0].dts_us, 100 * 1000000 / 8000);
  EXPECT_EQ(read.out.streams[0].start_time, 102);  // 1/8000: the 102 zero bytes
}

TEST_F(AviDemuxerTest, BareVopLosesTheKeyFlag) {
  const std::vector<TStreamSpec> xvid = {{Strh("vids", "XVID", 1, 25, 2), Bih(64, 48, "XVID")}};
  // The explicit length 5 is needed because both strings start with zero bytes; without it they
  // would be empty. Both packets get the default flag 0x10 in idx1, so the lost key flag can only
  // come from the packet's own data.
  const std::string vol("\x00\x00\x01\xB0\x01", 5), vop("\x00\x00\x01\xB6\x40", 5);
  const TAviRead read = ReadWithAvi(BuildAvi(xvid, {{"00dc", vol}, {"00dc", vop}}));
  ASSERT_EQ(read.packets.size(), 2u);
  EXPECT_TRUE(read.packets[0].key);
  EXPECT_FALSE(read.packets[1].key);
}

TEST_F(AviDemuxerTest, SeeksInThePacketTable) {
  const std::string bytes = ReadBytes(AviFixture("asp_mp3"));
  TTestMemoryStream stream(bytes);
  ByteReader reader(stream);
  TAviDemuxer avi;
  DemuxOutput out;
  ASSERT_EQ(avi.read_header(reader, out), 0);
  TAvPacketPtr packet = MakeAvPacket();
  // Reads on to the next video packet and returns its dts, in frames, and its key flag. Audio
  // packets are marked with -1 and passed over; when reading ends the result is (-1, false), which
  // no expected value below matches.
  const auto next_video = [&] {
    while (avi.read_packet(packet.get()) == 0) {
      const int64_t dts = packet->stream_index == 0 ? packet->dts : -1;
      const bool key = packet->flags & AV_PKT_FLAG_KEY;
      // The same packet is used for each read, so its data is released here, after dts and flags
      // have been copied out.
      av_packet_unref(packet.get());
      if (dts >= 0) return std::pair{dts, key};
    }
    return std::pair{int64_t(-1), false};
  };
  // Frame 15 (0.6 s) lies between the key frames 10 and 22 (ffprobe's).
  ASSERT_EQ(avi.read_seek(0, 15, AVSEEK_FLAG_BACKWARD), 0);
  EXPECT_EQ(next_video(), (std::pair{int64_t(10), true}));
  // The flags decide which side of a non-key target is taken: BACKWARD gives key frame 10, ANY
  // gives frame 15 itself, and no flag gives the next key frame, 22.
  ASSERT_EQ(avi.read_seek(0, 15, AVSEEK_FLAG_ANY), 0);
  EXPECT_EQ(next_video().first, 15);
  ASSERT_EQ(avi.read_seek(0, 15, 0), 0);
  EXPECT_EQ(next_video(), (std::pair{int64_t(22), true}));
  // A byte position inside no packet keeps the read position.
  ASSERT_EQ(avi.read_seek(0, 3, AVSEEK_FLAG_ANY), 0);
  EXPECT_EQ(avi.read_seek(-1, 1, AVSEEK_FLAG_BYTE), -1);
  EXPECT_EQ(next_video().first, 3);
  avi.close();
}

}  // namespace

TEST_F(AviDemuxerTest, Gab2SubtitlesComeOutAsTextPacketsInMilliseconds) {
  const std::string srt = "1\n00:00:00,500 --> 00:00:01,250\nHello\n\n2\n00:00:02,000 --> 00:00:03,000\nWorld\n";
  const std::string name("E\0n\0g\0\0\0", 8);
  // Layout: tag with a zero byte, a 16-bit 2, the name's length and the name, a 16-bit 4, the
  // text's length and the text. The length 7 keeps the zeros in the literal, as the 8 does for the
  // two-byte characters of the name.
  const std::string gab2 =
      std::string("GAB2\0\x02\0", 7) + Le32(uint32_t(name.size())) + name + Le16(4) + Le32(uint32_t(srt.size())) + srt;
  const std::vector<TStreamSpec> streams = {{Strh("vids", "XXXX", 1, 25, 2), Bih(64, 48, "XXXX")},
                                            {Strh("txts", std::string(4, '\0'), 1, 1000, 1), Chunk("strf", "")}};
  TTestMemoryStream stream(BuildAvi(streams, {{"00dc", "v1"}, {"01tx", gab2}, {"00dc", "v2"}}));
  ByteReader reader(stream);
  TAviDemuxer avi;
  DemuxOutput out;
  ASSERT_EQ(avi.read_header(reader, out), 0);
  ASSERT_EQ(out.streams.size(), 2u);
  EXPECT_EQ(out.streams[1].par->codec_type, AVMEDIA_TYPE_SUBTITLE);
  EXPECT_EQ(out.streams[1].time_base.den, 1000);
  // In milliseconds, the end of the last subtitle at 3 s, not the stream header's length of 1.
  EXPECT_EQ(out.streams[1].duration, 3000);
  std::vector<std::tuple<int64_t, int64_t, std::string>> texts;
  TAvPacketPtr packet = MakeAvPacket();
  while (avi.read_packet(packet.get()) == 0) {
    if (packet->stream_index == 1) {
      // One chunk turns into two packets, so neither has a file position of its own. The first
      // runs from 500 to 1250 ms, which gives it a duration of 750.
      EXPECT_EQ(packet->pos, -1);
      EXPECT_TRUE(packet->flags & AV_PKT_FLAG_KEY);
      EXPECT_EQ(packet->pts, packet->dts);
      // The SubRip reader's line ends stay with the text; they are its business.
      std::string text(reinterpret_cast<const char*>(packet->data), size_t(packet->size));
      while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
      texts.emplace_back(packet->dts, packet->duration, text);
    }
    av_packet_unref(packet.get());
  }
  EXPECT_EQ(texts,
            (std::vector<std::tuple<int64_t, int64_t, std::string>>{{500, 750, "Hello"}, {2000, 1000, "World"}}));
  // A chunk that is not GAB2 stays the stream's one packet, as stored.
  const TAviRead read = ReadWithAvi(BuildAvi(streams, {{"00dc", "v1"}, {"01tx", "not a chunk of subtitles"}}));
  EXPECT_EQ(OfStream(read.packets, 1).size(), 1u);
}

// Every FourCC of uncompressed pictures that the AVI reader or the raw video decoder
// knows, with the format both give it: the reader from the stream header, the decoder
// when a stream comes without one.
TEST_F(AviDemuxerTest, RawPictureFourCCsGiveTheSameFormatOnBothRoads) {
  // In the first four codes the last byte is the bit depth: 15 goes with the 555 formats, 16 with
  // the 565 ones.
  const std::vector<std::pair<std::string, AVPixelFormat>> cases = {
      {"RGB\x0f", AV_PIX_FMT_RGB555LE}, {"BGR\x0f", AV_PIX_FMT_BGR555LE}, {"RGB\x10", AV_PIX_FMT_RGB565LE},
      {"BGR\x10", AV_PIX_FMT_BGR565LE}, {"Y800", AV_PIX_FMT_GRAY8},       {"  Y8", AV_PIX_FMT_GRAY8},
      {"GREY", AV_PIX_FMT_GRAY8},       {"I420", AV_PIX_FMT_YUV420P},     {"YV12", AV_PIX_FMT_YUV420P},
      {"IYUV", AV_PIX_FMT_YUV420P},     {"Y411", AV_PIX_FMT_YUV411P},     {"Y41B", AV_PIX_FMT_YUV411P},
      {"P422", AV_PIX_FMT_YUV422P},     {"Y42B", AV_PIX_FMT_YUV422P},     {"V422", AV_PIX_FMT_UYVY422},
      {"HDYC", AV_PIX_FMT_UYVY422},     {"AVUI", AV_PIX_FMT_UYVY422},     {"UYVY", AV_PIX_FMT_UYVY422},
      {"2vuy", AV_PIX_FMT_UYVY422},     {"Y422", AV_PIX_FMT_YUYV422},     {"YUY2", AV_PIX_FMT_YUYV422},
      {"YVU9", AV_PIX_FMT_YUV410P},     {"YUV9", AV_PIX_FMT_YUV410P},
  };
  for (const auto& [fourcc, format] : cases) {
    SCOPED_TRACE(fourcc);
    TTestMemoryStream stream(BuildAvi({{Strh("vids", fourcc, 1, 25, 1), Bih(64, 48, fourcc, 16)}}, {{"00dc", "v"}}));
    ByteReader reader(stream);
    TAviDemuxer avi;
    DemuxOutput out;
    ASSERT_EQ(avi.read_header(reader, out), 0);
    ASSERT_EQ(out.streams.size(), 1u);
    EXPECT_EQ(out.streams[0].par->format, format);
    // The expected size is the image size that Bih writes, 64 * 48 * 3 = 9216, although 16 bits a
    // pixel would make 6144. GREY is the exception and must leave it at 0.
    EXPECT_EQ(out.streams[0].par->frame_size, fourcc == "GREY" ? 0 : 64 * 48 * 3);
    const uint32_t tag = MakeFourCC(fourcc[0], fourcc[1], fourcc[2], fourcc[3]);
    EXPECT_EQ(GuessRawPixelFormat(tag, 16), format);
  }
}
