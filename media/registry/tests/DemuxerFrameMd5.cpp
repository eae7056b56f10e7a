/*
 * Produces two comparable sets of MD5s for one media file. One comes from running a demuxer and
 * decoding its packets in this process, the other from parsing what the ffmpeg program prints.
 * Both are keyed by stream index and keep the frames in output order. They can agree for audio
 * only if the caller names the packed PCM codec that matches the decoded sample format, which is
 * what the formats result is for.
 */
#include "media/registry/tests/DemuxerFrameMd5.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>

#include "foundation/streams/tests/MemoryStream.h"
#include "media/ff/AvOwners.h"
#include "media/registry/ByteReader.h"
#include "tests/support/RunTool.h"

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/md5.h>
}

namespace fenwix::test {

namespace {

// Lower-case hex, as framemd5 prints it, because the sums are compared as strings.
std::string Md5(const std::vector<uint8_t>& bytes) {
  uint8_t sum[16];
  av_md5_sum(sum, bytes.data(), bytes.size());
  static const char kHex[] = "0123456789abcdef";
  std::string hex;
  for (uint8_t b : sum) {
    hex += kHex[b >> 4];
    hex += kHex[b & 15];
  }
  return hex;
}

}  // namespace

std::string FrameMd5(const AVFrame& f, AVMediaType type) {
  std::vector<uint8_t> bytes;
  if (type == AVMEDIA_TYPE_VIDEO) {
    const auto fmt = AVPixelFormat(f.format);
    // Alignment 1 drops the padding that linesize may add to rows: a 4x2 YUV 4:2:0 frame gives 8 +
    // 2 + 2 = 12 bytes.
    bytes.resize(size_t(av_image_get_buffer_size(fmt, f.width, f.height, 1)));
    av_image_copy_to_buffer(bytes.data(), int(bytes.size()), f.data, f.linesize, fmt, f.width, f.height, 1);
    return Md5(bytes);
  }
  const auto fmt = AVSampleFormat(f.format);
  const int bps = av_get_bytes_per_sample(fmt), channels = f.ch_layout.nb_channels;
  bytes.resize(size_t(bps) * size_t(f.nb_samples) * size_t(channels));
  for (ptrdiff_t s = 0; s < f.nb_samples; ++s)
    for (ptrdiff_t c = 0; c < channels; ++c) {
      // Sample s of channel c goes to (s * channels + c) * bps: in 16-bit stereo, sample 3 of
      // channel 1 lands at byte 14. A planar source has it at byte 6 of plane 1. extended_data
      // also reaches channels beyond the eight that data can hold.
      const uint8_t* from =
          av_sample_fmt_is_planar(fmt) ? f.extended_data[c] + s * bps : f.extended_data[0] + (s * channels + c) * bps;
      std::copy(from, from + bps, bytes.begin() + (s * channels + c) * bps);
    }
  return Md5(bytes);
}

TFrameMd5s DemuxedFrameMd5s(IDemuxer& demuxer, const std::filesystem::path& file,
                            std::map<int, AVSampleFormat>& formats) {
  std::ifstream in(file, std::ios::binary);
  TTestMemoryStream stream(std::string{std::istreambuf_iterator<char>(in), {}});
  ByteReader reader(stream);
  DemuxOutput out;
  EXPECT_EQ(demuxer.read_header(reader, out), 0);
  std::vector<AVCodecContext*> contexts;
  for (const StreamDesc& d : out.streams) {
    AVCodecContext* c = avcodec_alloc_context3(avcodec_find_decoder(d.par->codec_id));
    avcodec_parameters_to_context(c, d.par);
    c->pkt_timebase = d.time_base;
    EXPECT_EQ(avcodec_open2(c, nullptr, nullptr), 0) << avcodec_get_name(d.par->codec_id);
    // The contexts are in stream order, so a packet's stream_index picks its decoder directly.
    contexts.push_back(c);
  }
  TFrameMd5s md5s;
  TAvFramePtr frame = MakeAvFrame();
  const auto drain = [&](size_t s) {
    while (avcodec_receive_frame(contexts[s], frame.get()) == 0) {
      md5s[int(s)].push_back(FrameMd5(*frame, contexts[s]->codec_type));
      formats[int(s)] = AVSampleFormat(frame->format);
      av_frame_unref(frame.get());
    }
  };
  TAvPacketPtr packet = MakeAvPacket();
  while (demuxer.read_packet(packet.get()) == 0) {
    const auto s = size_t(packet->stream_index);
    avcodec_send_packet(contexts[s], packet.get());
    av_packet_unref(packet.get());
    // Emptying the decoder after each packet leaves it ready to accept the next one.
    drain(s);
  }
  for (size_t s = 0; s < contexts.size(); ++s) {
    // A null packet ends the stream and releases the frames the decoder still holds back.
    avcodec_send_packet(contexts[s], nullptr);
    drain(s);
    avcodec_free_context(&contexts[s]);
  }
  demuxer.close();
  return md5s;
}

TFrameMd5s FfmpegFrameMd5s(const std::filesystem::path& file, const char* audio_codec, const char* format) {
  std::vector<std::string> args = {"ffmpeg", "-v", "error"};
  if (format) args.insert(args.end(), {"-f", format});
  args.insert(args.end(),
              {"-i", file.string(), "-map", "0", "-c:v", "rawvideo", "-c:a", audio_codec, "-f", "framemd5", "-"});
  const auto r = RunTool(args);
  EXPECT_EQ(r.code, 0) << r.err;
  TFrameMd5s md5s;
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || line[0] == '#') continue;
    // stoi stops at the first comma, which leaves the stream index, and the hash follows the last
    // space: "1, 0, 0, 1024, 4096, ab12" adds "ab12" to stream 1.
    md5s[std::stoi(line)].push_back(line.substr(line.rfind(' ') + 1));
  }
  return md5s;
}

}  // namespace fenwix::test
