#pragma once
// An own demuxer: it reads its file through a ByteReader and emits ordinary AVPackets
// (av_new_packet, or AdoptAvPacketData with the input padding). Files that FFmpeg's
// demuxers read go through TAvFormatInput instead.

#include <cstdint>
#include <vector>

#include "media/ff/AvEntries.h"

class ByteReader;

// One stream; par and metadata belong to the demuxer and live until close().
struct StreamDesc {
  int id = 0;
  const AVCodecParameters* par = nullptr;
  AVRational time_base{0, 1};
  int64_t start_time = AV_NOPTS_VALUE, duration = AV_NOPTS_VALUE, nb_frames = 0;
  AVRational r_frame_rate{0, 1}, sar{0, 1};
  const AVDictionary* metadata = nullptr;
  AVStreamParseType need_parsing = AVSTREAM_PARSE_NONE;
};

struct DemuxOutput {
  std::vector<StreamDesc> streams;
  int64_t duration = AV_NOPTS_VALUE, start_time = AV_NOPTS_VALUE;  // AV_TIME_BASE units
  const AVDictionary* metadata = nullptr;
};

class IDemuxer {
 public:
  virtual ~IDemuxer() = default;
  // 0 or a negative AVERROR; the reader stays usable by read_packet until close.
  virtual int read_header(ByteReader& reader, DemuxOutput& out) = 0;
  // 0 with the next packet, AVERROR_EOF at the end, another AVERROR on a broken file.
  virtual int read_packet(AVPacket* packet) = 0;
  virtual int read_seek(int stream, int64_t timestamp, int flags) = 0;
  virtual void close() = 0;
};
