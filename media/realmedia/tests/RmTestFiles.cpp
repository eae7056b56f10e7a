/*
 * Builds small RealMedia files in memory, has ffmpeg encode larger ones, and reads either kind
 * through the demuxer. The byte helpers feed the chunk and packet builders, whose strings RmFile
 * joins behind the file header. Sizes are computed from the content, while field values are
 * written as given, so tests can describe broken streams. DataStart and RmFile share one header
 * builder, which keeps absolute index positions right.
 */
#include "media/realmedia/tests/RmTestFiles.h"

#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>

#include "foundation/streams/tests/MemoryStream.h"
#include "media/ff/AvOwners.h"
#include "media/registry/ByteReader.h"
#include "tests/support/RunTool.h"
#include "tests/support/TestEnvironment.h"

namespace rmtest {

std::string Be16(uint32_t v) { return {char(v >> 8 & 0xFF), char(v & 0xFF)}; }
std::string Be32(uint32_t v) { return Be16(v >> 16) + Be16(v & 0xFFFF); }
// The length takes one byte, so s may have at most 255.
std::string Str8(const std::string& s) { return char(s.size()) + s; }

// The size counts the chunk's own 10 bytes: tag, size and version.
std::string RmChunk(const std::string& tag, const std::string& body) {
  return tag + Be32(uint32_t(body.size() + 10)) + Be16(0) + body;
}

std::string Mdpr(unsigned stream, const std::string& mime, const std::string& type_specific) {
  return RmChunk("MDPR", Be16(stream) + Be32(0) + Be32(0) + Be32(0) + Be32(0) + Be32(0) + Be32(0) + Be32(1000) +
                             Str8("stream") + Str8(mime) + Be32(uint32_t(type_specific.size())) + type_specific);
}

// The leading size includes its own 4 bytes: with 8 bytes of extradata the body is 30 and the size
// 34.
std::string VideoSpecific(const std::string& fcc, const std::string& extradata) {
  const std::string body = "VIDO" + fcc + Be16(64) + Be16(48) + Be16(12) + Be32(0) + Be16(25) + Be16(0) + extradata;
  return Be32(uint32_t(body.size() + 4)) + body;
}

// h, frame_size and sps are cut to 16 bits but otherwise unchecked, so zero or huge geometry
// reaches the parser.
std::string RaV4(const std::string& fcc, const std::string& interleaver, int h, int frame_size, int sps, int cfs,
                 const std::string& extradata) {
  std::string s = Be32(0x2E7261FD) + Be16(4) + Be16(0) + ".ra4" + Be32(0) + Be16(4) + Be32(0) + Be16(0) +
                  Be32(uint32_t(cfs)) + Be32(0) + Be32(0) + Be32(0) + Be16(uint32_t(h)) + Be16(uint32_t(frame_size)) +
                  Be16(uint32_t(sps)) + Be16(0) + Be16(8000) + Be16(0) + Be16(16) + Be16(1) + Str8(interleaver) +
                  Str8(fcc);
  // For "dnet" the header ends at the codec tag and the extradata argument is ignored.
  if (fcc != "dnet") s += std::string(3, '\0') + Be32(uint32_t(extradata.size())) + extradata;
  return s;
}

// The 16-bit length includes the 12 header bytes, so a payload may have at most 65523. Flag value
// 2 marks a key packet.
std::string Packet(unsigned stream, uint32_t timestamp, bool key, const std::string& payload) {
  return Be16(0) + Be16(uint32_t(payload.size() + 12)) + Be16(stream) + Be32(timestamp) + '\0' + char(key ? 2 : 0) +
         payload;
}

namespace {

// The header count is the MDPR chunks plus two. index_at has a fixed width, so its value never
// changes the length.
std::string Head(const std::vector<std::string>& mdprs, uint32_t index_at) {
  std::string s = ".RMF" + Be32(18) + Be16(0) + Be32(0) + Be32(uint32_t(mdprs.size() + 2));
  s += RmChunk("PROP", Be32(0) + Be32(0) + Be32(0) + Be32(0) + Be32(0) + Be32(1000) + Be32(0) + Be32(index_at) +
                           Be32(0) + Be16(uint32_t(mdprs.size())) + Be16(0));
  for (const std::string& m : mdprs) s += m;
  return s;
}

}  // namespace

// Absolute position of the first packet: the 18 added bytes are the DATA chunk's header. The index
// position can be 0 here because only the length matters.
size_t DataStart(const std::vector<std::string>& mdprs) { return Head(mdprs, 0).size() + 18; }

// The DATA size leaves out after, which lets a test append an index chunk there.
std::string RmFile(const std::vector<std::string>& mdprs, const std::vector<std::string>& packets, uint32_t index_at,
                   const std::string& after) {
  std::string data;
  for (const std::string& p : packets) data += p;
  return Head(mdprs, index_at) + "DATA" + Be32(uint32_t(data.size() + 18)) + Be16(0) + Be32(uint32_t(packets.size())) +
         Be32(0) + data + after;
}

// Reads until read_packet returns nonzero, so an error and the end of the data look alike to the
// caller. After a failed header only its code is of use.
TRmRead ReadWithRm(const std::string& bytes) {
  TRmRead result;
  TTestMemoryStream stream(bytes);
  ByteReader reader(stream);
  TRmDemuxer rm;
  result.header = rm.read_header(reader, result.out);
  if (result.header < 0) return result;
  for (const StreamDesc& d : result.out.streams) result.extradata_sizes.push_back(d.par->extradata_size);
  TAvPacketPtr packet = MakeAvPacket();
  while (rm.read_packet(packet.get()) == 0) {
    // The bytes are copied out before the packet is unreferenced, since that may free them.
    result.packets.push_back({packet->stream_index, packet->dts,
                              std::string(reinterpret_cast<const char*>(packet->data), size_t(packet->size)),
                              packet->pos, (packet->flags & AV_PKT_FLAG_KEY) != 0});
    av_packet_unref(packet.get());
  }
  rm.close();
  return result;
}

// Each fixture is encoded once per process and then served from the map. An unknown name throws
// from at(); a failed ffmpeg run throws with its error text and leaves nothing cached.
std::filesystem::path RmFixture(const std::string& name) {
  static const std::filesystem::path dir = fenwix::test::MakeTempDir("rm-fixtures");
  static const std::map<std::string, std::vector<std::string>> kMade = {
      {"rv20_ac3", {"-c:v", "rv20", "-c:a", "ac3", "-b:a", "96k", "-ar", "48000"}},
      {"rv10_144", {"-c:v", "rv10", "-c:a", "real_144", "-ac", "1", "-ar", "8000"}},
  };
  static std::map<std::string, std::filesystem::path> made;
  if (const auto it = made.find(name); it != made.end()) return it->second;
  const std::filesystem::path out = dir / (name + ".rm");
  std::vector<std::string> args = {"ffmpeg", "-v",    "error", "-y",
                                   "-f",     "lavfi", "-i",    "testsrc=size=64x48:rate=25",
                                   "-f",     "lavfi", "-i",    "sine=frequency=440:sample_rate=48000",
                                   "-t",     "1"};
  const auto& codecs = kMade.at(name);
  args.insert(args.end(), codecs.begin(), codecs.end());
  args.insert(args.end(), {"-f", "rm", out.string()});
  const auto r = fenwix::test::RunTool(args);
  if (r.code != 0) throw std::runtime_error("ffmpeg failed: " + r.err);
  return made[name] = out;
}

std::string ReadBytes(const std::filesystem::path& file) {
  // Binary mode keeps line-end translation from altering the bytes. A file that cannot be opened
  // gives an empty string.
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace rmtest
