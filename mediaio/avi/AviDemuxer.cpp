/*
 * Turns the walked header into a packet table and serves packets and seeks from it. read_header
 * closes the old state, walks the chunks, picks an index, settles the durations and only then
 * merges the streams' lists into flat_index, because the merge empties them. From then on current
 * is the read position: NextPacket advances it, read_seek moves it, and each file packet seeks to
 * its own offset. An entry with frame below 0 is read from the file; the others are subtitles
 * rendered from memory.
 */
#include "mediaio/avi/AviDemuxer.h"

#include <QString>

#include <algorithm>

#include "subtitles/subtitlefile/SubtitleFrameList.h"
#include "media/ff/AvLibraries.h"
#include "media/registry/ByteReader.h"

using namespace avi;

int TAviDemuxer::read_header(ByteReader& reader, DemuxOutput& out) {
  close();
  FReader = &reader;
  const int walk = WalkHeader();
  if (walk < 0) return walk == kUseLibraryAvi ? walk : AVERROR_INVALIDDATA;
  if (walk == 0) {
    if (is_odml)
      BuildOdmlIndex();
    else if (!FIdx1.empty())
      BuildLegacyIndex();
    // Also reached when an index was there but gave no entries.
    if (FlatIndexesCount() == 0) ScanMovi();
    header_duration = FDuration;
    if (truncated) CorrectTruncation();
    for (auto& s : streams) {
      const int64_t duration = s->compute_start_time_and_duration(reader);
      // A stream can lengthen the file's duration but not shorten it.
      if (s->par && (FDuration == AV_NOPTS_VALUE || duration > FDuration)) FDuration = duration;
    }
    BuildPacketTable();
  }
  // A stream that met DV after others (the walk's "stop") keeps its streams and no packets.
  out = DemuxOutput{};
  for (auto& s : streams) {
    if (!s->par) continue;
    StreamDesc d;
    d.id = s->id;
    d.par = s->par.get();
    d.time_base = s->time_base;
    d.start_time = s->st_start_time;
    d.duration = s->st_duration;
    d.nb_frames = s->cur_dts;
    d.sar = s->sar;
    d.metadata = s->metadata.get();
    d.need_parsing = s->need_parsing;
    out.streams.push_back(d);
  }
  out.duration = FDuration;
  out.start_time = 0;
  out.metadata = FMetadata.get();
  return 0;
}

void TAviDemuxer::BuildPacketTable() {
  // Each list is ordered by time, so a stable sort of the lists one after the other is
  // their merge, with equal times in stream order.
  flat_index.clear();
  flat_index.reserve(FlatIndexesCount());
  for (auto& s : streams) {
    if (s->par) flat_index.insert(flat_index.end(), s->indexes.begin(), s->indexes.end());
    s->indexes = {};
    s->cur_index = 0;
  }
  std::ranges::stable_sort(flat_index, {}, &Tinternal_index::scaled_dts);
  current = 0;
  if (first_data_pos >= 0) FReader->seek(first_data_pos, SEEK_SET);
}

// Expects the reader at the packet's first byte, where FilePacket has put it. The table entry
// itself is changed, so the check runs once per packet and a later seek sees the corrected flag.
void TAviDemuxer::FixKeyFrame(Tinternal_index& e) {
  const TAviStream& s = *streams[e.stream_id];
  e.fixed = true;
  switch (s.idxfix_divx) {
    // A first byte of 0x40 has the bit set, so that frame is no key frame.
    case 1: e.keyframe = !(FReader->rb32() & 0x40000000u); break;
    case 2:
      // A bare VOP start code: a frame that does not start a group.
      if (FReader->rb32() == 0x1B6) e.keyframe = false;
      break;
    case 3:
      FReader->skip(4);
      e.keyframe = !(FReader->r8() & 2);
      break;
    default: return;
  }
  // The bytes looked at belong to the packet, so the read must start over at its first byte.
  FReader->seek(e.file_ofs, SEEK_SET);
}

int TAviDemuxer::SubtitlePacket(const Tinternal_index& e, AVPacket* packet) {
  const TAviStream& s = *streams[e.stream_id];
  const TAbstractSubtitleFrame* frame = s.subtitle_frames ? s.subtitle_frames->Items(e.frame) : nullptr;
  QString text;
  if (!frame || !frame->RenderText(text) || text.isEmpty()) return AVERROR(EAGAIN);
  const QByteArray bytes = text.toUtf8();
  const int err = Avcodec().av_new_packet(packet, int(bytes.size()));
  if (err < 0) return err;
  std::memcpy(packet->data, bytes.constData(), size_t(bytes.size()));
  packet->stream_index = s.lib_index;
  packet->pts = packet->dts = frame->FromMs;
  packet->duration = frame->DurationMs;
  packet->pos = -1;
  packet->flags |= AV_PKT_FLAG_KEY;
  return 0;
}

int TAviDemuxer::NextPacket(AVPacket* packet) {
  for (;;) {
    while (current < flat_index.size() && flat_index[current].empty) ++current;
    if (current >= flat_index.size()) return AVERROR_EOF;
    // current moves on before the packet is read, so after a failed read the next call continues
    // with the following entry.
    Tinternal_index& e = flat_index[current++];
    if (e.frame < 0) return FilePacket(e, packet);
    // EAGAIN stays inside this loop: a subtitle without text is passed over and the next entry
    // tried.
    if (const int err = SubtitlePacket(e, packet); err != AVERROR(EAGAIN)) return err;
  }
}

int TAviDemuxer::FilePacket(Tinternal_index& e, AVPacket* packet) {
  const TAviStream& s = *streams[e.stream_id];
  if (FReader->seek(e.file_ofs, SEEK_SET) < 0) return AVERROR(EIO);
  if (!e.fixed && s.kind() == TAviStreamKind::Video) FixKeyFrame(e);
  // A packet the file cannot hold is a short read; nothing is allocated for it.
  if (e.file_ofs + int64_t(e.size) > file_size) return AVERROR(EIO);
  const int err = Avcodec().av_new_packet(packet, static_cast<int>(e.size));
  if (err < 0) return err;
  if (FReader->read(packet->data, static_cast<int>(e.size)) != static_cast<int>(e.size)) {
    Avcodec().av_packet_unref(packet);
    return AVERROR(EIO);
  }
  // stream_id counts the strh chunks, lib_index only the streams that got parameters. If the first
  // strh has no strf, the second stream has id 1 and lib_index 0.
  packet->stream_index = s.lib_index;
  packet->dts = e.dts;
  packet->pts = AV_NOPTS_VALUE;
  packet->duration = s.kind() == TAviStreamKind::Audio ? 0 : 1;
  packet->pos = e.file_ofs;
  if (e.keyframe) packet->flags |= AV_PKT_FLAG_KEY;
  return 0;
}

int TAviDemuxer::read_packet(AVPacket* packet) {
  if (!FReader) return AVERROR_EOF;
  return NextPacket(packet);
}

int TAviDemuxer::read_seek(int stream, int64_t timestamp, int flags) {
  if (flags & AVSEEK_FLAG_BYTE) {
    // Both ends count, so the offset just past a packet still matches it. The current packet is
    // tried first, and a miss leaves the position as it was.
    const auto holds = [timestamp](const Tinternal_index& e) {
      return e.file_ofs <= timestamp && timestamp <= e.file_ofs + int64_t(e.size);
    };
    if (current < flat_index.size() && holds(flat_index[current])) return 0;
    const auto it = std::ranges::find_if(flat_index, holds);
    if (it == flat_index.end()) return -1;
    current = static_cast<size_t>(it - flat_index.begin());
    return 0;
  }
  // With no matching stream, wanted stays -1: the timestamp is taken as microseconds and a key
  // frame of any stream will do.
  int wanted = -1;
  int64_t us = timestamp;
  for (const auto& s : streams)
    if (s->par && s->lib_index == stream) {
      wanted = s->id;
      us = s->ToMicroseconds(timestamp);
    }
  // Ends on an exact hit or else on the first later packet. With times 0, 40000 and 80000 and
  // 50000 wanted, low goes from 0 to 2, the packet at 80000. Past the last time low equals the
  // table's size, which AlignToKeyFrame brings back into range.
  int64_t low = 0, high = static_cast<int64_t>(flat_index.size()) - 1;
  while (low <= high) {
    const int64_t middle = (low + high) / 2;
    const int64_t at = flat_index[size_t(middle)].scaled_dts;
    if (at < us) {
      low = middle + 1;
    } else {
      high = middle - 1;
      if (at == us) {
        low = middle;
        break;
      }
    }
  }
  current = static_cast<size_t>(low);
  AlignToKeyFrame(wanted, flags);
  return 0;
}

void TAviDemuxer::AlignToKeyFrame(int stream, int flags) {
  if (flat_index.empty()) {
    current = 0;
    return;
  }
  int64_t at = std::min<int64_t>(static_cast<int64_t>(current), static_cast<int64_t>(flat_index.size()) - 1);
  // Running off the end going forward leaves current at the table's size, so the next read reports
  // the end of the file.
  const int64_t step = flags & AVSEEK_FLAG_BACKWARD ? -1 : 1;
  for (; at >= 0 && at < static_cast<int64_t>(flat_index.size()); at += step) {
    const Tinternal_index& e = flat_index[size_t(at)];
    if ((stream < 0 || e.stream_id == stream) && (flags & AVSEEK_FLAG_ANY || e.keyframe)) break;
  }
  // No key frame before: reading starts at the beginning.
  current = static_cast<size_t>(std::max<int64_t>(at, 0));
}

// FCurrent points into streams and the reader belongs to the caller, so both are only forgotten.
// Without a reader read_packet answers end of file.
void TAviDemuxer::close() {
  streams.clear();
  flat_index.clear();
  FIdx1.clear();
  FCurrent = nullptr;
  FReader = nullptr;
  FMetadata.reset();
  FLibraryStreams = 0;
  odml_frames = riff_type = 0;
  riff_end = movi_end = 0;
  first_data_pos = -1;
  current = 0;
  is_odml = truncated = false;
  header_duration = 0;
  FDuration = AV_NOPTS_VALUE;
  avih = {};
}
