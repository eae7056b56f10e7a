#pragma once
// One stream of a RealMedia file (one MDPR chunk): its header facts, the codec
// parameters handed out, the payload parser its type calls for, the packet it is
// assembling and its seek index.

#include <deque>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "media/ff/AvOwners.h"
#include "media/realmedia/RmPacketStorage.h"

using TRmPacketQueue = std::deque<std::unique_ptr<TRawPacket_Storage>>;

enum class TRmParse : uint8_t { Void, Direct, Video, AC3, AAC, Cook };

struct TRmIndexEntry {
  int64_t pos = 0;
  int64_t timestamp = 0;
  int64_t distance = 0;  // the packet number
};

class TRealMedia_Stream {
 public:
  // Reads the MDPR fields after the chunk header, up to chunk_end: 0 keeps the
  // stream, 1 drops it, a negative AVERROR fails the header.
  int parse_header(ByteReader& input, int64_t chunk_end, int lib_index);

  // The payload of one data packet (length bytes at the input's position).
  void parse_chunk(ByteReader& input, TRmPacketQueue& queue, int length, int64_t timestamp, bool key, int64_t pos,
                   int64_t file_size);
  // Drops the packet under assembly and resets the interleaving and timing state.
  void flush();

  // Keeps the index ordered by time; an entry of an equal time replaces the old one.
  void add_index_entry(const TRmIndexEntry& e);
  // The entry for the time (AVSEEK_FLAG_BACKWARD: at or before, else at or after);
  // null when there is none.
  const TRmIndexEntry* search_index(int64_t timestamp, int flags) const;

  uint16_t stream_id = 0;
  uint32_t max_bitrate = 0, avg_bitrate = 0, max_packet_size = 0, avg_packet_size = 0, start_time = 0, preroll = 0,
           duration = 0;
  std::string description, mime_type;
  uint16_t version = 0;
  uint32_t interleaver_id = 0, fcc = 0;
  int sub_packet_size = 0, sub_packet_h = 0, coded_framesize = 0, sub_packet_cnt = 0, frame_size = 0;
  TRmParse parse = TRmParse::Void;

  TAvCodecParametersPtr par;
  int lib_index = -1;
  int64_t st_start_time = AV_NOPTS_VALUE, st_duration = AV_NOPTS_VALUE;
  AVRational r_frame_rate{0, 1}, sar{0, 1};
  AVStreamParseType need_parsing = AVSTREAM_PARSE_NONE;
  bool have_index = false;
  std::vector<TRmIndexEntry> index;

 private:
  int ParseAudio(std::span<const uint8_t> data);
  int ParseRealAudio(std::span<const uint8_t> data);
  void ParseRealAudio3(std::span<const uint8_t> data);
  std::span<const uint8_t> ReadRealAudioHeader(std::span<const uint8_t> data);
  int ChooseRealAudioCodec(std::span<const uint8_t> data);
  int CheckAudioSuperblock() const;
  int ParseVideo(std::span<const uint8_t> data);
  void NewLibraryStream(AVMediaType type, int lib);
  void SetExtradata(std::span<const uint8_t> bytes);

  void ParseDirect(ByteReader& input, TRmPacketQueue& queue, int length, int64_t timestamp, int64_t pos, bool swap);
  void ParseAac(ByteReader& input, TRmPacketQueue& queue, int length, int64_t timestamp, int64_t pos);
  void ParseCook(ByteReader& input, TRmPacketQueue& queue, int length, int64_t timestamp, bool key, int64_t pos,
                 int64_t file_size);
  void ParseVideoPayload(ByteReader& input, TRmPacketQueue& queue, int length, int64_t timestamp, bool key, int64_t pos,
                         int64_t file_size);
  void FinishFrame(TRmPacketQueue& queue);
  void fix_video_ts(TPacket_Storage& frame);
  void finish(TRmPacketQueue& queue);

  int FLib = -1;
  std::unique_ptr<TRawPacket_Storage> cur_pkt;
  int64_t pts_base = 0;
  int64_t pts_next = -1, pts_last = 0;
};
