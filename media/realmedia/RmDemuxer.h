#pragma once
// The suite's own RealMedia reader (.rm, .rmvb, .ra). The header call reads the
// properties, the streams' MDPR chunks and the INDX chain; reading assembles
// RealVideo frames from their slices and RealAudio superblocks from their interleaved
// rows, and hands completed packets out in the order they were completed. A corrupt
// packet header resumes at the next indexed key frame.

#include <memory>
#include <vector>

#include "media/realmedia/RmStream.h"
#include "media/registry/Demuxer.h"

class TRmDemuxer : public IDemuxer {
 public:
  int read_header(ByteReader& reader, DemuxOutput& out) override;
  int read_packet(AVPacket* packet) override;
  int read_seek(int stream, int64_t timestamp, int flags) override;
  void close() override;

 private:
  struct TProp {
    uint32_t max_bitrate = 0, avg_bitrate = 0, max_packet_size = 0, avg_packet_size = 0, nb_packets = 0, duration = 0,
             preroll = 0;
    int64_t index_chunk_offset = 0, data_chunk_offset = 0;
    uint16_t nb_streams = 0, flags = 0;
  };

  int WalkHeader();
  void ReadProperties();
  void ReadContent(int64_t chunk_end);
  void ReadIndex();
  TRealMedia_Stream* Stream(unsigned number);
  bool Resync(TRealMedia_Stream& s, int64_t position);
  void FlushPackets();

  ByteReader* FReader = nullptr;
  int64_t file_size = 0;
  TProp prop;
  std::string FTitle, FAuthor, FCopyright, FComment;
  std::vector<std::unique_ptr<TRealMedia_Stream>> mdpr;
  uint32_t nb_packets = 0, next_data_header = 0;
  int64_t data_offset = -1;
  int64_t current_packet = 0;
  TRmPacketQueue packets;
  int FLibraryStreams = 0;
  TAvDictionaryPtr FMetadata;
};
