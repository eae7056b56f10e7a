// Frames decoded from our AVI reader's packets against ffmpeg's framemd5 of the same
// file: the codec parameters and packets we hand out decode as FFmpeg's own do.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "foundation/streams/tests/MemoryStream.h"
#include "media/avi/tests/AviFixtures.h"
#include "media/avi/tests/AviTestFiles.h"
#include "media/ff/AvLibraries.h"
#include "media/ff/AvOwners.h"
#include "media/registry/ByteReader.h"
#include "tests/support/RunTool.h"

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/md5.h>
}

using namespace avitest;

namespace {

// The digest as lower-case hex, the form framemd5 prints, so the two compare as strings.
std::string Md5(const uint8_t* data, size_t size) {
  uint8_t sum[16];
  av_md5_sum(sum, data, size);
  std::string hex;
  for (uint8_t b : sum) {
    static const char kHex[] = "0123456789abcdef";
    hex += kHex[b >> 4];
    hex += kHex[b & 15];
  }
  return hex;
}

// The frame as ffmpeg's rawvideo or packed PCM encoder lays it out.
std::string FrameMd5(const AVFrame& f, AVMediaType type) {
  std::vector<uint8_t> bytes;
  if (type == AVMEDIA_TYPE_VIDEO) {
    const auto fmt = AVPixelFormat(f.format);
    // Alignment 1 packs the rows without padding; the decoder's linesize may be wider, and padding
    // bytes would change the digest.
    bytes.resize(size_t(av_image_get_buffer_size(fmt, f.width, f.height, 1)));
    av_image_copy_to_buffer(bytes.data(), int(bytes.size()), f.data, f.linesize, fmt, f.width, f.height, 1);
  } else {
    const auto fmt = AVSampleFormat(f.format);
    const int bps = av_get_bytes_per_sample(fmt), channels = f.ch_layout.nb_channels;
    bytes.resize(size_t(bps) * size_t(f.nb_samples) * size_t(channels));
    for (int s = 0; s < f.nb_samples; ++s)
      for (int c = 0; c < channels; ++c) {
        // Planar audio has one buffer per channel and is interleaved here. With stereo 16-bit
        // samples, sample 3 of channel 1 goes to byte (3 * 2 + 1) * 2 = 14.
        const uint8_t* from =
            av_sample_fmt_is_planar(fmt) ? f.extended_data[c] + s * bps : f.extended_data[0] + (s * channels + c) * bps;
        std::copy(from, from + bps, bytes.begin() + (s * channels + c) * bps);
      }
  }
  return Md5(bytes.data(), bytes.size());
}

using TMd5s = std::map<int, std::vector<std::string>>;

// Our packets through FFmpeg's decoders, frames in the order the decoders give them.
TMd5s OurFrames(const std::filesystem::path& file, std::map<int, AVSampleFormat>& formats) {
  TTestMemoryStream stream(ReadBytes(file));
  ByteReader reader(stream);
  TAviDemuxer avi;
  DemuxOutput out;
  EXPECT_EQ(avi.read_header(reader, out), 0);
  // Looked up by the packets' stream_index, so the contexts have to stand in the order of
  // out.streams.
  std::vector<AVCodecContext*> contexts;
  for (const StreamDesc& d : out.streams) {
    AVCodecContext* c = avcodec_alloc_context3(avcodec_find_decoder(d.par->codec_id));
    avcodec_parameters_to_context(c, d.par);
    c->pkt_timebase = d.time_base;
    EXPECT_EQ(avcodec_open2(c, nullptr, nullptr), 0) << avcodec_get_name(d.par->codec_id);
    contexts.push_back(c);
  }
  TMd5s md5s;
  TAvFramePtr frame = MakeAvFrame();
  // Takes frames until the decoder wants more input or is at its end; one packet may give no frame
  // or several.
  const auto drain = [&](int s) {
    while (avcodec_receive_frame(contexts[size_t(s)], frame.get()) == 0) {
      md5s[s].push_back(FrameMd5(*frame, contexts[size_t(s)]->codec_type));
      // The caller needs the audio format to choose ffmpeg's encoder; for a video stream the
      // number is a pixel format and goes unused.
      formats[s] = AVSampleFormat(frame->format);
      av_frame_unref(frame.get());
    }
  };
  TAvPacketPtr packet = MakeAvPacket();
  while (avi.read_packet(packet.get()) == 0) {
    const int s = packet->stream_index;
    avcodec_send_packet(contexts[size_t(s)], packet.get());
    av_packet_unref(packet.get());
    drain(s);
  }
  // A null packet puts a decoder into draining, which releases the frames it still holds, such as
  // those delayed by reordering. Without it the last digests would be missing.
  for (size_t s = 0; s < contexts.size(); ++s) {
    avcodec_send_packet(contexts[s], nullptr);
    drain(int(s));
    avcodec_free_context(&contexts[s]);
  }
  avi.close();
  return md5s;
}

// Digests per stream as the ffmpeg program gets them from its own demuxing and decoding.
// audio_codec has to keep the decoder's sample format, since a conversion would change the bytes.
TMd5s FfmpegFrames(const std::filesystem::path& file, const char* audio_codec) {
  const auto r = fenwix::test::RunTool({"ffmpeg", "-v", "error", "-i", file.string(), "-map", "0", "-c:v", "rawvideo",
                                        "-c:a", audio_codec, "-f", "framemd5", "-"});
  EXPECT_EQ(r.code, 0) << r.err;
  TMd5s md5s;
  std::istringstream in(r.out);
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    // A line starts with the stream index and a comma, where stoi stops, and ends with the digest
    // after the last space.
    md5s[std::stoi(line)].push_back(line.substr(line.rfind(' ') + 1));
  }
  return md5s;
}

class AviDecodeTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(LoadAvLibraries(false)); }
};

TEST_F(AviDecodeTest, FramesMatchFfmpegsFramemd5) {
  for (const char* name : {"asp_mp3", "mjpeg_pcm", "h264_ac3", "no_index", "bad_entry"}) {
    SCOPED_TRACE(name);
    std::map<int, AVSampleFormat> formats;
    const TMd5s ours = OurFrames(AviFixture(name), formats);
    // Stream 1 is the audio. Packed 16-bit samples are compared as pcm_s16le, other formats as
    // 32-bit float.
    const bool s16 = formats[1] == AV_SAMPLE_FMT_S16;
    const TMd5s theirs = FfmpegFrames(AviFixture(name), s16 ? "pcm_s16le" : "pcm_f32le");
    ASSERT_EQ(ours.size(), 2u);
    for (const auto& [stream, md5s] : theirs) {
      SCOPED_TRACE("stream " + std::to_string(stream));
      ASSERT_FALSE(md5s.empty());
      EXPECT_EQ(ours.at(stream), md5s);
    }
  }
}

}  // namespace
