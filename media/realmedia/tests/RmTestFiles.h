#pragma once
// A small RealMedia writer for hand-made files, the ffmpeg-made fixtures, and what our
// reader and FFmpeg's make of a file.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "media/realmedia/RmDemuxer.h"

namespace rmtest {

std::string Be16(uint32_t v);
std::string Be32(uint32_t v);
std::string Str8(const std::string& s);
// A chunk: tag, size (with the 10 header bytes), version 0, body.
std::string RmChunk(const std::string& tag, const std::string& body);
// An MDPR chunk with the given MIME type and type-specific data.
std::string Mdpr(unsigned stream, const std::string& mime, const std::string& type_specific);
// A video stream's type-specific data for RV10..RV40.
std::string VideoSpecific(const std::string& fcc, const std::string& extradata);
// A RealAudio version 4 header.
std::string RaV4(const std::string& fcc, const std::string& interleaver, int h, int frame_size, int sps, int cfs,
                 const std::string& extradata);
// One data packet (version 0).
std::string Packet(unsigned stream, uint32_t timestamp, bool key, const std::string& payload);
// A whole file: .RMF, PROP (index at index_at when non-zero), the MDPRs, DATA with the
// packets, then what follows (an INDX chain).
std::string RmFile(const std::vector<std::string>& mdprs, const std::vector<std::string>& packets,
                   uint32_t index_at = 0, const std::string& after = "");
// Where the first packet of RmFile lies.
size_t DataStart(const std::vector<std::string>& mdprs);

struct TPacket {
  int stream = 0;
  int64_t dts = 0;
  std::string data;
  int64_t pos = 0;
  bool key = false;
};
struct TRmRead {
  int header = 0;
  DemuxOutput out;  // its parameters are gone with the reader
  std::vector<int> extradata_sizes;
  std::vector<TPacket> packets;
};
TRmRead ReadWithRm(const std::string& bytes);

// "rv20_ac3", "rv10_144": a second of 64x48 video and a tone from ffmpeg -f rm.
std::filesystem::path RmFixture(const std::string& name);
std::string ReadBytes(const std::filesystem::path& file);

}  // namespace rmtest
