#include "fuzz/DemuxerFuzz.h"

#include <string>

#include "foundation/streams/tests/MemoryStream.h"
#include "mediaio/avi/AviDemuxer.h"
#include "media/ff/AvLibraries.h"
#include "media/ff/AvOwners.h"
#include "media/realmedia/RmDemuxer.h"
#include "media/registry/ByteReader.h"

namespace {

constexpr int kMaxPackets = 2000;

// Every byte of a packet handed out is read, so a packet pointing outside its buffer
// shows up under the sanitizer.
void Touch(const AVPacket& packet) {
  volatile uint8_t sum = 0;
  for (int i = 0; i < packet.size; ++i) sum = sum + packet.data[i];
}

int ReadSome(IDemuxer& demuxer, AVPacket* packet, int count) {
  int n = 0;
  for (; n < count && demuxer.read_packet(packet) >= 0; ++n) {
    Touch(*packet);
    Avcodec().av_packet_unref(packet);
  }
  return n;
}

int Demux(IDemuxer& demuxer, const std::uint8_t* data, std::size_t size) {
  static const bool ready = LoadAvLibraries(false);
  if (!ready || size == 0) return 0;
  TTestMemoryStream stream(std::string(reinterpret_cast<const char*>(data), size));
  ByteReader reader(stream);
  DemuxOutput out;
  if (demuxer.read_header(reader, out) >= 0) {
    TAvPacketPtr packet = MakeAvPacket();
    ReadSome(demuxer, packet.get(), kMaxPackets);
    const uint8_t last = data[size - 1];
    const int flags = last & (AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_BYTE | AVSEEK_FLAG_ANY);
    const int stream_index = static_cast<int>(last >> 4) % (static_cast<int>(out.streams.size()) + 1) - 1;
    demuxer.read_seek(stream_index, flags & AVSEEK_FLAG_BYTE ? int64_t(size / 2) : int64_t(last) * 1000, flags);
    ReadSome(demuxer, packet.get(), 16);
  }
  demuxer.close();
  return 0;
}

}  // namespace

int FuzzAviDemuxer(const std::uint8_t* data, std::size_t size) {
  TAviDemuxer avi;
  return Demux(avi, data, size);
}

int FuzzRealMediaDemuxer(const std::uint8_t* data, std::size_t size) {
  TRmDemuxer rm;
  return Demux(rm, data, size);
}
