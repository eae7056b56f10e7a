/*
 * Keeps the packet list of one AVI stream and turns packet numbers into times. Packets are first
 * appended with a running count as dts; compute_start_time_and_duration then runs on the finished
 * list and settles the final times. It tries an embedded subtitle chunk first, then leading
 * silence in compressed audio, and last chooses between counting packets and counting bytes. The
 * time base, st_duration and pts_offset are shared by these steps, so their order matters.
 */
#include "mediaio/avi/AviStream.h"

#include "subtitles/subtitlefile/Gab2Subtitle.h"
#include "subtitles/subtitlefile/SubtitleFrameList.h"

#include <algorithm>
#include <numeric>

#include "media/ff/AvLibraries.h"
#include "media/registry/ByteReader.h"

namespace avi {

TAviStream::TAviStream(int stream_id, std::span<const uint8_t> header)
    : id(stream_id), strh(TAviStreamHeader::From(header)) {}

TAviStreamKind TAviStream::kind() const {
  switch (strh.fccType) {
    case MakeFourCC('v', 'i', 'd', 's'): return TAviStreamKind::Video;
    case MakeFourCC('a', 'u', 'd', 's'): return TAviStreamKind::Audio;
    case MakeFourCC('m', 'i', 'd', 's'): return TAviStreamKind::Data;
    case MakeFourCC('t', 'x', 't', 's'): return TAviStreamKind::Subtitle;
    default: return TAviStreamKind::None;
  }
}

// The returned reference holds until the next append to this stream, which may reallocate the
// list.
Tinternal_index& TAviStream::add_packet(int64_t file_ofs, uint32_t size, bool keyframe) {
  Tinternal_index& e = indexes.emplace_back();
  e.dts = cur_dts++;
  e.file_ofs = file_ofs;
  e.size = size;
  e.stream_id = static_cast<uint8_t>(id);
  e.keyframe = keyframe;
  // Key-frame flags stay open to correction just for video streams with an idxfix_divx mode set,
  // so that mode must be chosen before packets are added.
  e.fixed = kind() != TAviStreamKind::Video || idxfix_divx == 0;
  data_size += size;
  return e;
}

Tinternal_index& TAviStream::add_empty_packet(int64_t file_ofs) {
  Tinternal_index& e = add_packet(file_ofs, 0, false);
  e.empty = true;
  return e;
}

void TAviStream::free_packets() {
  indexes = {};
  super_indexes = {};
  has_super_index = false;
  cur_dts = 0;
  cur_index = 0;
  data_size = 0;
}

void TAviStream::set_pts_info(uint32_t num, uint32_t den) {
  // Reduces the fraction before narrowing to int: 40000/1000000 becomes 1/25. At least one
  // argument must be nonzero, or the divisor is zero.
  const uint32_t g = std::gcd(num, den);
  time_base = AVRational{static_cast<int>(num / g), static_cast<int>(den / g)};
}

int64_t TAviStream::ToMicroseconds(int64_t ts) const {
  // Without a usable time base the value comes back unscaled.
  if (ts == AV_NOPTS_VALUE || time_base.num <= 0 || time_base.den <= 0) return ts;
  return Avutil().av_rescale_q(ts, time_base, AVRational{1, 1000000});
}

// Compressed audio may begin with zero bytes an encoder wrote before its first frame:
// those packets are skipped and the stream starts where the first non-zero byte lies.
void TAviStream::DetectLeadingSilence(ByteReader& reader) {
  uint8_t block[4096];
  for (Tinternal_index& e : indexes) {
    if (e.size == 0) continue;
    // Marked empty in advance and cleared once a non-zero byte turns up, so a packet of zeros
    // stays skipped.
    e.empty = true;
    if (reader.seek(e.file_ofs, SEEK_SET) < 0) return;
    for (uint32_t j = 0; j < e.size;) {
      const int n = reader.read(block, static_cast<int>(std::min<uint32_t>(sizeof block, e.size - j)));
      if (n <= 0) return;
      for (int k = 0; k < n; ++k) {
        if (block[k] == 0) {
          ++empty_data_size;
          continue;
        }
        // empty_data_size already counts this packet's zero bytes before k.
        if (strh.dwRate != 0) start_time = empty_data_size * 1000000 / strh.dwRate;
        const int64_t st = Avutil().av_rescale_q(start_time, AVRational{1, 1000000}, time_base);
        // A start the stream's times cannot carry leaves them as they are.
        if (st == AV_NOPTS_VALUE || st > INT64_MAX / 4) return;
        st_start_time = st;
        // Chosen so that adding it to this packet's dts gives st; later packets follow at their
        // old distance.
        pts_offset = st - e.dts;
        e.empty = false;
        return;
      }
      j += static_cast<uint32_t>(n);
    }
  }
}

// A block size that is a whole multiple of the codec's frame step means one frame per packet: for
// MP3, 1152 % 576 is 0 and packets are counted, while a block of 1 means timing by bytes. par must
// be set.
bool TAviStream::ByteTimedCodec() const {
  const TWaveFormat w = TWaveFormat::From(wfeh);
  switch (par->codec_id) {
    case AV_CODEC_ID_MP2:
    case AV_CODEC_ID_MP3: return w.nBlockAlign % 576 != 0;
    case AV_CODEC_ID_AAC: return w.nBlockAlign % 1024 != 0;
    case AV_CODEC_ID_AC3: return true;
    case AV_CODEC_ID_MP1: return w.nBlockAlign % 384 != 0;
    default: return false;
  }
}

void TAviStream::TimeByBytes() {
  const TWaveFormat w = TWaveFormat::From(wfeh);
  // Without a byte rate the block is the unit; without either, the byte.
  int64_t unit = 1;
  // One tick becomes one byte: at 16000 bytes per second, a packet after 8000 bytes gets dts 8000,
  // which is half a second.
  if (w.nAvgBytesPerSec > 0)
    set_pts_info(1, w.nAvgBytesPerSec);
  else if (w.nBlockAlign > 0)
    unit = w.nBlockAlign;
  int64_t bytes = 0;
  for (Tinternal_index& e : indexes) {
    e.dts = bytes / unit;
    e.scaled_dts = ToMicroseconds(e.dts);
    bytes += e.size;
  }
  st_duration = bytes / unit;
}

static bool IsByteTimedPcm(AVCodecID id) {
  // The ranges rely on the order of FFmpeg's AVCodecID values.
  return (id >= AV_CODEC_ID_PCM_S16LE && id <= AV_CODEC_ID_PCM_U32BE) ||
         (id >= AV_CODEC_ID_PCM_U24LE && id <= AV_CODEC_ID_PCM_S24DAUD) ||
         (id >= AV_CODEC_ID_PCM_S16LE_PLANAR && id <= AV_CODEC_ID_PCM_BLURAY);
}

// Defined here because the header only forward-declares TSubtitleFrameList, and unique_ptr needs
// the full type to delete it.
TAviStream::~TAviStream() = default;

// A subtitle stream of one packet may hold a GAB2 chunk: its frames become the packets,
// timed in milliseconds.
bool TAviStream::ReadGab2(ByteReader& reader, int64_t& duration_us) {
  // A copy, since the list is cleared below while the stream id is still needed. The caller
  // ensures there is exactly one packet.
  const Tinternal_index only = indexes.front();
  const int64_t size = reader.size();
  if (only.size < 18 || size < 0 || only.file_ofs + int64_t(only.size) > size) return false;
  std::vector<uint8_t> chunk(only.size);
  if (reader.seek(only.file_ofs, SEEK_SET) < 0 || reader.read(chunk.data(), int(chunk.size())) != int(chunk.size()))
    return false;
  std::unique_ptr<TSubtitleFrameList> frames;
  if (!LoadGab2SubtitleChunk(chunk.data(), int64_t(chunk.size()), frames) || !frames) return false;
  // No failure can be reported past this point; the earlier returns leave the original packet in
  // place.
  indexes.clear();
  int64_t end_ms = 0;
  for (int i = 0; i < frames->Count(); ++i) {
    const TAbstractSubtitleFrame& f = *frames->Items(i);
    Tinternal_index e;
    e.dts = f.FromMs;
    e.scaled_dts = f.FromMs * 1000;
    // Holds the frame number, not a byte count. Frame 0 thus has size 0, and the caller returns at
    // once on success so that its zero-size pass doesn't mark that frame empty.
    e.size = uint32_t(i);
    e.stream_id = only.stream_id;
    e.keyframe = e.fixed = true;
    e.frame = i;
    indexes.push_back(e);
    end_ms = std::max(end_ms, f.FromMs + f.DurationMs);
  }
  subtitle_frames = std::move(frames);
  time_base = {1, 1000};
  const int64_t old_ms = st_duration == AV_NOPTS_VALUE ? 0 : ToMicroseconds(st_duration) / 1000;
  st_duration = std::max(end_ms, old_ms);
  duration_us = st_duration * 1000;
  return true;
}

int64_t TAviStream::compute_start_time_and_duration(ByteReader& reader) {
  empty_data_size = 0;
  pts_offset = 0;
  if (!par) return 0;
  if (int64_t duration = 0; kind() == TAviStreamKind::Subtitle && indexes.size() == 1 && ReadGab2(reader, duration))
    return duration;
  const int64_t count = static_cast<int64_t>(indexes.size());
  bool byte_timed = false;
  if (kind() == TAviStreamKind::Audio && !wfeh.empty() && TWaveFormat::From(wfeh).wFormatTag > 50) {
    DetectLeadingSilence(reader);
    byte_timed = ByteTimedCodec();
  } else {
    byte_timed = !wfeh.empty() && IsByteTimedPcm(par->codec_id);
  }
  if (!byte_timed) {
    // A dwLength equal to the packet count, with or without the silence offset, means the header
    // counts packets. With 500 packets, 500 keeps packet timing, while 80000 with a wave header
    // and no offset leads to byte timing.
    const bool frames = strh.dwLength == count || strh.dwLength == pts_offset + count;
    if (!frames && (pts_offset != 0 || wfeh.empty())) st_duration = pts_offset + count;
    byte_timed = !frames && pts_offset == 0 && !wfeh.empty();
  }
  if (byte_timed) {
    TimeByBytes();
  } else {
    for (Tinternal_index& e : indexes) {
      e.dts += pts_offset;
      e.scaled_dts = ToMicroseconds(e.dts);
    }
  }
  // Done after timing, so that zero-size packets keep their place in time though they are skipped
  // on read.
  for (Tinternal_index& e : indexes)
    if (e.size == 0) e.empty = true;
  return st_duration == AV_NOPTS_VALUE ? 0 : ToMicroseconds(st_duration);
}

}  // namespace avi
