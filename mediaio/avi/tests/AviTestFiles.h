#pragma once
// A small RIFF writer for hand-made AVI files, and what our AVI reader and FFmpeg's
// make of a file, as comparable packet lists.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "mediaio/avi/AviDemuxer.h"

namespace avitest {

std::string Le16(uint32_t v);
std::string Le32(uint32_t v);
std::string Le64(uint64_t v);
// A chunk, padded to an even size.
std::string Chunk(const std::string& tag, const std::string& data);
std::string List(const std::string& type, const std::string& body);
std::string Riff(const std::string& form, const std::string& body);
std::string Avih(uint32_t us_per_frame, uint32_t frames, uint32_t streams);
std::string Strh(const std::string& type, const std::string& handler, uint32_t scale, uint32_t rate, uint32_t length,
                 uint32_t sample_size = 0);
std::string Bih(uint32_t width, uint32_t height, const std::string& compression, uint32_t bits = 24);
std::string Wfx(uint32_t tag, uint32_t channels, uint32_t rate, uint32_t avg_bytes, uint32_t align, uint32_t bits);
// An idx1 entry.
std::string Idx1Entry(const std::string& id, uint32_t flags, uint32_t offset, uint32_t length);

struct TStreamSpec {
  std::string strh, strf;
};
struct TPacketSpec {
  std::string id;  // "00dc"
  std::string data;
  uint32_t flags = 0x10;
};
struct TAviLayout {
  std::string form = "AVI ";
  bool idx1 = true;
  bool absolute = false;     // idx1 offsets from the file's start, else from "movi"
  std::string extra_header;  // chunks after the stream lists
};
// A whole file: hdrl with the streams, movi with the packets, then idx1.
std::string BuildAvi(const std::vector<TStreamSpec>& streams, const std::vector<TPacketSpec>& packets,
                     const TAviLayout& layout = {});

// One packet as both readers are compared on: the time in microseconds.
struct TPacketRow {
  int stream = 0;
  int64_t dts_us = 0;
  int size = 0;
  int64_t pos = 0;
  bool key = false;
  bool operator==(const TPacketRow&) const = default;
};
std::ostream& operator<<(std::ostream& os, const TPacketRow& row);

// The file opened by our reader: its result, its streams and its packets.
struct TAviRead {
  int header = 0;
  DemuxOutput out;
  std::vector<TPacketRow> packets;
  int last = 0;  // the read result that ended the packets
};
TAviRead ReadWithAvi(const std::string& bytes);
TAviRead ReadWithAvi(const std::filesystem::path& file);
// ffprobe's packets of the file.
std::vector<TPacketRow> FfprobePackets(const std::filesystem::path& file);
// The rows of one stream.
std::vector<TPacketRow> OfStream(const std::vector<TPacketRow>& rows, int stream);

void WriteBytes(const std::filesystem::path& file, const std::string& bytes);
std::string ReadBytes(const std::filesystem::path& file);

}  // namespace avitest
