#pragma once
// One stream of an AVI file (one strh chunk): its header copies, the codec parameters
// handed out, and its packet list until the demuxer merges the lists into one table.

#include <memory>
#include <vector>

#include "mediaio/avi/AviRecords.h"
#include "media/ff/AvEntries.h"
#include "media/ff/AvOwners.h"

class ByteReader;
class TSubtitleFrameList;

namespace avi {

class TAviStream {
 public:
  explicit TAviStream(int id, std::span<const uint8_t> strh);
  ~TAviStream();

  int id;
  int idxfix_divx = 0;  // key-frame correction: 0 none, 1 bit 30, 2 bare VOP, 3 DIV1 byte
  TAviStreamHeader strh;
  std::vector<uint8_t> bih, vprp, wfeh;
  TAviStreamKind kind() const;

  // The library stream: codec parameters and what the output describes. lib_index is
  // its position in the output, -1 while the stream has none.
  TAvCodecParametersPtr par;
  TAvDictionaryPtr metadata;
  int lib_index = -1;
  AVRational time_base{0, 1};
  int64_t st_start_time = AV_NOPTS_VALUE, st_duration = AV_NOPTS_VALUE;
  AVRational sar{0, 1};
  AVStreamParseType need_parsing = AVSTREAM_PARSE_NONE;

  int64_t pts_offset = 0;
  int64_t start_time = 0;
  int64_t empty_data_size = 0;
  int64_t data_size = 0;
  std::vector<Tavi_super_index> super_indexes;
  bool has_super_index = false;
  int64_t cur_dts = 0;
  size_t cur_index = 0;
  std::vector<Tinternal_index> indexes;
  std::unique_ptr<TSubtitleFrameList> subtitle_frames;  // of a GAB2 chunk

  Tinternal_index& add_packet(int64_t file_ofs, uint32_t size, bool keyframe);
  Tinternal_index& add_empty_packet(int64_t file_ofs);
  void free_packets();
  // Sets the time base and the codec's frame facts for a video or audio stream.
  void set_pts_info(uint32_t num, uint32_t den);
  int64_t ToMicroseconds(int64_t ts) const;
  // Fixes the packets' times (leading silence, byte or frame timing); answers the
  // stream's duration in microseconds. reader reads the audio bytes of silence detection.
  int64_t compute_start_time_and_duration(ByteReader& reader);

 private:
  void DetectLeadingSilence(ByteReader& reader);
  bool ByteTimedCodec() const;
  void TimeByBytes();
  bool ReadGab2(ByteReader& reader, int64_t& duration_us);
};

}  // namespace avi
