/*
 * Walks a RealMedia file's chunks into stream descriptions, then hands out its packets one by one.
 * read_header takes the chunks up to DATA, follows the index chain and puts the reader back at the
 * data. read_packet serves the queue its streams share and, when that is empty, parses further
 * data packets into it. Seeking and recovery from a corrupt packet both jump by the streams' index
 * entries and then drop everything half built. The reader is borrowed: read_header sets it, close
 * forgets it, and without it read_packet reports the end.
 */
#include "media/realmedia/RmDemuxer.h"

#include <QString>
#include <algorithm>

#include "media/ff/AvLibraries.h"
#include "media/realmedia/RmLog.h"
#include "media/registry/ByteReader.h"

TRealMedia_Stream* TRmDemuxer::Stream(unsigned number) {
  for (auto& s : mdpr)
    if (s->stream_id == number) return s.get();
  return nullptr;
}

void TRmDemuxer::ReadProperties() {
  ByteReader& in = *FReader;
  prop.max_bitrate = in.rb32();
  prop.avg_bitrate = in.rb32();
  prop.max_packet_size = in.rb32();
  prop.avg_packet_size = in.rb32();
  prop.nb_packets = in.rb32();
  prop.duration = in.rb32();
  prop.preroll = in.rb32();
  prop.index_chunk_offset = in.rb32();
  prop.data_chunk_offset = int64_t(in.rb32()) + 10;
  prop.nb_streams = uint16_t(in.rb16());
  prop.flags = uint16_t(in.rb16());
  if (prop.flags & 1) RmLog(AV_LOG_INFO, QStringLiteral("real flags: [Save allowed]"));
  if (prop.flags & 2) RmLog(AV_LOG_INFO, QStringLiteral("real flags: [Perfect play (more buffers)]"));
  if (prop.flags & 4) RmLog(AV_LOG_INFO, QStringLiteral("real flags: [live broadcast]"));
}

void TRmDemuxer::ReadContent(int64_t chunk_end) {
  for (std::string* text : {&FTitle, &FAuthor, &FCopyright, &FComment}) {
    const int64_t n = std::min<int64_t>(FReader->rb16(), std::max<int64_t>(chunk_end - FReader->tell(), 0));
    text->assign(size_t(n), '\0');
    // Shrinks the text to the bytes really read, so a short or failed read leaves no zero filler
    // behind.
    if (n) text->resize(size_t(std::max(FReader->read(reinterpret_cast<uint8_t*>(text->data()), int(n)), 0)));
  }
  AVDictionary* d = nullptr;
  const char* keys[] = {"title", "author", "copyright", "comment"};
  const std::string* values[] = {&FTitle, &FAuthor, &FCopyright, &FComment};
  for (int i = 0; i < 4; ++i)
    if (!values[i]->empty()) Avutil().av_dict_set(&d, keys[i], values[i]->c_str(), 0);
  // FMetadata takes over the dictionary; with four empty texts d is still null, so there is no
  // metadata.
  FMetadata.reset(d);
}

int TRmDemuxer::WalkHeader() {
  ByteReader& in = *FReader;
  if (in.rl32() != RmTag(".RMF")) return AVERROR_INVALIDDATA;
  const uint32_t header_size = in.rb32();
  in.rb16();
  if (header_size == 16)
    in.rb16();
  else
    in.rb32();
  const uint32_t headers = in.rb32();
  // A chunk count of zero sets no limit: the walk then ends at DATA, at the end of the file or at
  // a bad size.
  for (uint32_t i = 0; headers == 0 || i < headers; ++i) {
    const int64_t pos = in.tell();
    const uint32_t tag = in.rl32();
    const uint32_t size = in.rb32();
    in.rb16();
    if (in.feof()) break;
    RmLog(AV_LOG_DEBUG, QStringLiteral("real: chunk %1 (size: 0x%2, ofs: 0x%3)")
                            .arg(FourCCToText(tag))
                            .arg(size, 0, 16)
                            .arg(pos, 0, 16));
    // Tag, size and version alone take 10 bytes. A smaller size would put the next seek inside
    // this chunk's own header, and size 0 would read the same chunk forever.
    if (size < 10) {
      RmLog(AV_LOG_ERROR, QStringLiteral("real: invalid chunksize! (%1)").arg(size));
      break;
    }
    const int64_t end = pos + size;
    if (tag == RmTag("DATA")) {
      nb_packets = in.rb32();
      next_data_header = in.rb32();
      data_offset = in.tell();
      break;
    }
    if (tag == RmTag("PROP")) {
      ReadProperties();
    } else if (tag == RmTag("MDPR")) {
      auto s = std::make_unique<TRealMedia_Stream>();
      const int result = s->parse_header(in, end, FLibraryStreams);
      if (result < 0) return result;
      if (result == 0) {
        // Only streams with codec parameters are numbered, so lib_index matches the stream's place
        // in the list read_header gives out. The others stay in mdpr, where packets still find
        // them by number and are skipped.
        if (s->par) ++FLibraryStreams;
        mdpr.push_back(std::move(s));
      }
    } else if (tag == RmTag("CONT")) {
      ReadContent(end);
    }
    in.seek(end, SEEK_SET);
  }
  return 0;
}

void TRmDemuxer::ReadIndex() {
  ByteReader& in = *FReader;
  int64_t offset = prop.index_chunk_offset;
  in.seek(offset, SEEK_SET);
  if (in.rl32() != RmTag("INDX")) {
    RmLog(AV_LOG_ERROR, QStringLiteral("Real: No index chunk where we expect one... (at %1)").arg(offset));
    return;
  }
  for (;;) {
    const uint32_t size = in.rb32();
    if (const unsigned version = in.rb16())
      RmLog(AV_LOG_ERROR, QStringLiteral("Real: index table version is unknown (%1)").arg(version));
    // Entries of 14 bytes, as many as the chunk and the file hold.
    const int64_t room = std::min<int64_t>(size >= 20 ? size - 20 : 0, std::max<int64_t>(file_size - in.tell(), 0));
    // The 20 bytes taken off are tag, size, version, count, stream number and next offset. A chunk
    // of size 48 thus yields at most (48 - 20) / 14 = 2 entries, whatever count it claims.
    const int64_t count = std::min<int64_t>(in.rb32(), room / 14);
    const unsigned number = in.rb16();
    const int64_t next = in.rb32();
    TRealMedia_Stream* s = Stream(number);
    for (int64_t i = 0; i < count && !in.feof(); ++i) {
      in.rb16();
      TRmIndexEntry e;
      e.timestamp = in.rb32();
      e.pos = in.rb32();
      e.distance = in.rb32();
      if (!s || !s->par) continue;
      // Without a start time from the stream's header the first index entry supplies it, and a
      // known duration is shortened by the same amount.
      if (i == 0 && s->st_start_time == AV_NOPTS_VALUE) {
        s->st_start_time = e.timestamp;
        if (s->st_duration != AV_NOPTS_VALUE) s->st_duration -= e.timestamp;
      }
      // Keeps read_packet from adding its own entries on top of the file's.
      s->have_index = true;
      s->add_index_entry(e);
    }
    // The chain only runs forward, so it always ends.
    if (next == 0 || next <= offset) break;
    offset = next;
    in.seek(offset, SEEK_SET);
    if (in.rl32() != RmTag("INDX")) break;
  }
}

int TRmDemuxer::read_header(ByteReader& reader, DemuxOutput& out) {
  close();
  FReader = &reader;
  file_size = std::max<int64_t>(reader.size(), 0);
  const int walk = WalkHeader();
  if (walk < 0) return walk;
  if (prop.index_chunk_offset) ReadIndex();
  if (data_offset < 0) data_offset = reader.tell();
  // Needed because reading the index has moved the reader away from the data.
  reader.seek(data_offset, SEEK_SET);
  out = DemuxOutput{};
  for (auto& s : mdpr) {
    if (!s->par) continue;
    StreamDesc d;
    d.id = s->stream_id;
    d.par = s->par.get();
    d.time_base = AVRational{1, 1000};
    d.start_time = s->st_start_time;
    d.duration = s->st_duration;
    d.r_frame_rate = s->r_frame_rate;
    d.sar = s->sar;
    d.need_parsing = s->need_parsing;
    out.streams.push_back(d);
  }
  // Milliseconds to microseconds, widened first: 5,000,000 ms times 1000 would not fit in 32 bits.
  if (prop.duration > 0) out.duration = int64_t(prop.duration) * 1000;
  out.metadata = FMetadata.get();
  return 0;
}

// Moves the reader to the stream's first listed entry at or after position; false when there is
// none, the seek fails or the entry lies past the file's end.
bool TRmDemuxer::Resync(TRealMedia_Stream& s, int64_t position) {
  if (!s.par) return false;
  const auto it = std::ranges::find_if(s.index, [&](const TRmIndexEntry& e) { return e.pos >= position; });
  if (it == s.index.end()) return false;
  RmLog(AV_LOG_WARNING, QStringLiteral("Playback recovered at position %1 - %2 Sec.")
                            .arg(it->pos)
                            .arg(double(it->timestamp) / 1000, 0, 'f', 2));
  return FReader->seek(it->pos, SEEK_SET) >= 0 && it->pos < file_size;
}

// Must follow each jump of the reader, or bytes from two places in the file would end up in one
// packet.
void TRmDemuxer::FlushPackets() {
  packets.clear();
  for (auto& s : mdpr) s->flush();
}

int TRmDemuxer::read_packet(AVPacket* packet) {
  if (!FReader) return AVERROR_EOF;
  ByteReader& in = *FReader;
  for (;;) {
    // A storage that cannot build its packet, such as a frame with too many slices, is dropped and
    // the next one tried.
    while (!packets.empty()) {
      std::unique_ptr<TRawPacket_Storage> p = std::move(packets.front());
      packets.pop_front();
      if (p->build_packet(packet)) return 0;
    }
    const int64_t file_pos = in.tell();
    if (in.feof() || file_pos >= file_size || (prop.index_chunk_offset && file_pos > prop.index_chunk_offset))
      return AVERROR_EOF;
    const unsigned version = in.rb16();
    const unsigned length = in.rb16();
    if (in.feof()) return AVERROR_EOF;
    // Two 16-bit reads have taken the chunk's tag; the 14 bytes skipped are its size, version,
    // packet count and next-header offset.
    if (version == 0x4441 && length == 0x5441) {  // "DATA"
      RmLog(AV_LOG_DEBUG, QStringLiteral("New data chunk is coming!!!"));
      in.skip(14);
      continue;
    }
    if ((version == 0x494E && length == 0x4458) || length == 0xFF00) {  // "INDX"
      if (length != 0xFF00) RmLog(AV_LOG_DEBUG, QStringLiteral("Real: Found INDX chunk!!!"));
      // Makes the end last: the next call starts four bytes past this offset and stops at the
      // check above.
      prop.index_chunk_offset = file_pos;
      return AVERROR_EOF;
    }
    if (length <= 11) {
      in.skip(length);
      continue;
    }
    if (version > 1) {
      RmLog(AV_LOG_WARNING, QStringLiteral("Corrupted RMVB file at position %1").arg(file_pos));
      const int64_t here = in.tell();
      // Resync moves the reader itself, so the search stops at the first stream that recovers.
      const auto recovered = std::ranges::find_if(mdpr, [&](auto& s) { return Resync(*s, here); });
      if (recovered == mdpr.end()) return AVERROR_EOF;
      FlushPackets();
      continue;
    }
    const unsigned number = in.rb16();
    const int64_t timestamp = in.rb32();
    in.r8();
    const bool key = in.r8() & 2;
    if (version == 1) in.r8();
    // The length counts the packet header: 12 bytes in version 0, 13 in version 1. A version 0
    // packet of length 100 carries 88 bytes of payload.
    const int payload = std::max(int(length) - (version == 1 ? 13 : 12), 0);
    const int64_t payload_at = in.tell();
    TRealMedia_Stream* s = Stream(number);
    if (s && s->par) {
      // Without an index in the file, key packets build one during playback, so seeking reaches
      // the parts already read.
      if (key && !s->have_index) s->add_index_entry({file_pos, timestamp, current_packet});
      const AVMediaType type = s->par->codec_type;
      if (type == AVMEDIA_TYPE_VIDEO || type == AVMEDIA_TYPE_AUDIO)
        s->parse_chunk(in, packets, payload, timestamp, key, file_pos, file_size);
    }
    ++current_packet;
    // The next packet starts here however much of the payload parse_chunk took.
    in.seek(payload_at + payload, SEEK_SET);
  }
}

int TRmDemuxer::read_seek(int stream, int64_t timestamp, int flags) {
  TRealMedia_Stream* chosen = nullptr;
  // Takes the stream asked for, or library stream 0 when none has that number.
  for (auto& s : mdpr)
    if (s->par && (s->lib_index == stream || (!chosen && s->lib_index == 0))) chosen = s.get();
  // Stream -1 with 5,000,000 microseconds becomes 5000, the milliseconds the index uses.
  if (stream < 0 || stream >= FLibraryStreams) timestamp /= 1000;  // any stream: microseconds
  if (!chosen) return -1;
  const TRmIndexEntry* e = chosen->search_index(timestamp, flags);
  // Nothing has been touched yet, so a failed seek leaves playback where it was.
  if (!e) return -1;
  current_packet = e->distance;
  FReader->seek(e->pos, SEEK_SET);
  FlushPackets();
  return 0;
}

void TRmDemuxer::close() {
  FlushPackets();
  mdpr.clear();
  FReader = nullptr;
  prop = {};
  FTitle.clear();
  FAuthor.clear();
  FCopyright.clear();
  FComment.clear();
  nb_packets = next_data_header = 0;
  data_offset = -1;
  current_packet = 0;
  FLibraryStreams = 0;
  FMetadata.reset();
}
