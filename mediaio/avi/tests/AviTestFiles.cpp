/*
 * Builds AVI files as byte strings and turns a file into packet rows that can be compared. The
 * writers nest: little-endian numbers go into chunks, chunks into lists, and BuildAvi joins them
 * into a RIFF with an index that matches the packets. On the reading side, Read runs our demuxer
 * over a stream and FfprobePackets parses ffprobe's output; both give times in microseconds, so
 * their rows can be set side by side.
 */
#include "mediaio/avi/tests/AviTestFiles.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <sstream>

#include "foundation/streams/QelFileStream.h"
#include "foundation/streams/tests/MemoryStream.h"
#include "media/ff/AvOwners.h"
#include "media/registry/ByteReader.h"
#include "tests/support/RunTool.h"

extern "C" {
#include <libavutil/mathematics.h>
}

namespace avitest {

// Low byte first, and anything above 16 bits is dropped: 0x1234 becomes 34 12. Le32 and Le64 build
// on this by writing their low half first.
std::string Le16(uint32_t v) { return {char(v & 0xFF), char(v >> 8 & 0xFF)}; }
std::string Le32(uint32_t v) { return Le16(v & 0xFFFF) + Le16(v >> 16); }
std::string Le64(uint64_t v) { return Le32(uint32_t(v)) + Le32(uint32_t(v >> 32)); }

std::string Chunk(const std::string& tag, const std::string& data) {
  // The size field counts neither the 8-byte header nor the pad byte: "abc" is stored in 12 bytes
  // with size 3. The tag must have exactly four characters, as nothing here checks it.
  std::string c = tag + Le32(uint32_t(data.size())) + data;
  if (data.size() & 1) c += '\0';
  return c;
}
// The type belongs to the counted data, so an empty list has size 4.
std::string List(const std::string& type, const std::string& body) { return Chunk("LIST", type + body); }
std::string Riff(const std::string& form, const std::string& body) { return Chunk("RIFF", form + body); }

std::string Avih(uint32_t us_per_frame, uint32_t frames, uint32_t streams) {
  // The picture size is fixed at 64x48, whatever the streams' own formats say.
  return Chunk("avih", Le32(us_per_frame) + Le32(0) + Le32(0) + Le32(0x10) + Le32(frames) + Le32(0) + Le32(streams) +
                           Le32(0) + Le32(64) + Le32(48) + std::string(16, '\0'));
}

std::string Strh(const std::string& type, const std::string& handler, uint32_t scale, uint32_t rate, uint32_t length,
                 uint32_t sample_size) {
  // Type and handler are joined as they come, so each must be four bytes or the later fields
  // shift. Rate / scale gives units a second: 25 / 1 for video at 25 fps.
  return Chunk("strh", type + handler + Le32(0) + Le16(0) + Le16(0) + Le32(0) + Le32(scale) + Le32(rate) + Le32(0) +
                           Le32(length) + Le32(0) + Le32(0) + Le32(sample_size) + std::string(8, '\0'));
}

std::string Bih(uint32_t width, uint32_t height, const std::string& compression, uint32_t bits) {
  const std::string fcc = compression.empty() ? std::string(4, '\0') : compression;
  // The image size is width * height * 3 whatever bits says: 9216 for 64x48.
  return Chunk("strf", Le32(40) + Le32(width) + Le32(height) + Le16(1) + Le16(bits) + fcc + Le32(width * height * 3) +
                           std::string(16, '\0'));
}

std::string Wfx(uint32_t tag, uint32_t channels, uint32_t rate, uint32_t avg_bytes, uint32_t align, uint32_t bits) {
  // The last field is the number of extra format bytes, none here.
  return Chunk("strf", Le16(tag) + Le16(channels) + Le32(rate) + Le32(avg_bytes) + Le16(align) + Le16(bits) + Le16(0));
}

std::string Idx1Entry(const std::string& id, uint32_t flags, uint32_t offset, uint32_t length) {
  return id + Le32(flags) + Le32(offset) + Le32(length);
}

std::string BuildAvi(const std::vector<TStreamSpec>& streams, const std::vector<TPacketSpec>& packets,
                     const TAviLayout& layout) {
  std::string strls;
  for (const TStreamSpec& s : streams) strls += List("strl", s.strh + s.strf);
  const std::string hdrl =
      List("hdrl", Avih(40000, uint32_t(packets.size()), uint32_t(streams.size())) + strls) + layout.extra_header;
  // RIFF header (12) + hdrl + LIST header (8): where "movi" lies.
  const uint32_t movi_at = uint32_t(12 + hdrl.size() + 8);
  // The string starts with its list type, so its length is already the first chunk's offset from
  // "movi": 4. For the same reason the LIST below is made with Chunk, not List.
  std::string movi = "movi", idx1;
  for (const TPacketSpec& p : packets) {
    // Taken before the chunk is appended, so it is the position of the chunk's header.
    const uint32_t at = uint32_t(movi_at + movi.size());
    idx1 += Idx1Entry(p.id, p.flags, layout.absolute ? at : at - movi_at, uint32_t(p.data.size()));
    movi += Chunk(p.id, p.data);
  }
  return Riff(layout.form, hdrl + Chunk("LIST", movi) + (layout.idx1 ? Chunk("idx1", idx1) : std::string()));
}

std::ostream& operator<<(std::ostream& os, const TPacketRow& r) {
  return os << "{s" << r.stream << " dts " << r.dts_us << "us size " << r.size << " pos " << r.pos
            << (r.key ? " K}" : " _}");
}

namespace {

// Runs one demuxer from header to close. If the header fails, the result has that code, no packets
// and last still 0.
TAviRead Read(TStream& stream) {
  TAviRead result;
  ByteReader reader(stream);
  TAviDemuxer avi;
  result.header = avi.read_header(reader, result.out);
  if (result.header < 0) return result;
  TAvPacketPtr packet = MakeAvPacket();
  for (;;) {
    result.last = avi.read_packet(packet.get());
    if (result.last < 0) break;
    const StreamDesc& d = result.out.streams[size_t(packet->stream_index)];
    // Packet times are in their stream's own time base, so they are rescaled here to make streams
    // comparable.
    result.packets.push_back({packet->stream_index, av_rescale_q(packet->dts, d.time_base, AVRational{1, 1000000}),
                              packet->size, packet->pos, (packet->flags & AV_PKT_FLAG_KEY) != 0});
    av_packet_unref(packet.get());
  }
  avi.close();
  return result;
}

}  // namespace

// A string is the file's contents, a path its name; the argument's type alone picks the overload.
TAviRead ReadWithAvi(const std::string& bytes) {
  TTestMemoryStream stream(bytes);
  return Read(stream);
}

TAviRead ReadWithAvi(const std::filesystem::path& file) {
  const auto stream = TQelFileStream::Create_to_read(QString::fromStdString(file.string()));
  return Read(*stream);
}

std::vector<TPacketRow> FfprobePackets(const std::filesystem::path& file) {
  const auto r =
      fenwix::test::RunTool({"ffprobe", "-v", "error", "-f", "avi", "-show_entries",
                             "packet=stream_index,dts_time,size,pos,flags", "-of", "csv=p=0", file.string()});
  std::vector<TPacketRow> rows;
  std::istringstream in(r.out);
  for (std::string line; std::getline(in, line);) {
    // stream_index,dts_time,size,pos,flags
    std::istringstream fields(line);
    std::string stream, dts, size, pos, flags;
    std::getline(fields, stream, ',');
    std::getline(fields, dts, ',');
    std::getline(fields, size, ',');
    std::getline(fields, pos, ',');
    std::getline(fields, flags, ',');
    if (stream.empty()) continue;
    // Rounded, not cut off, since a decimal such as 0.026122 times 1e6 may land just below the
    // whole number. A missing time becomes AV_NOPTS_VALUE; other fields that are not numbers make
    // the conversions throw.
    rows.push_back({std::stoi(stream), dts == "N/A" ? AV_NOPTS_VALUE : std::llround(std::stod(dts) * 1e6),
                    std::stoi(size), std::stoll(pos), !flags.empty() && flags[0] == 'K'});
  }
  return rows;
}

std::vector<TPacketRow> OfStream(const std::vector<TPacketRow>& rows, int stream) {
  std::vector<TPacketRow> of;
  for (const TPacketRow& r : rows)
    if (r.stream == stream) of.push_back(r);
  return of;
}

void WriteBytes(const std::filesystem::path& file, const std::string& bytes) {
  // The temporary stream closes at the end of the statement, so the file is complete on return.
  // Binary mode keeps line-end bytes as they are.
  std::ofstream(file, std::ios::binary) << bytes;
}

std::string ReadBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  // Stream buffer iterators take each byte as it is, without skipping white space. A file that
  // cannot be opened gives an empty string.
  return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace avitest
