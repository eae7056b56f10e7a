// The payload parsers of a RealMedia stream: whole packets, byte-swapped AC-3, AAC
// access units, interleaved audio superblocks and RealVideo frames from their slices.
#include <algorithm>

#include "media/ff/AvLibraries.h"
#include "media/realmedia/RmLog.h"
#include "media/realmedia/RmStream.h"
#include "media/registry/ByteReader.h"

namespace {

constexpr uint32_t kInt4 = RmTag("Int4");
constexpr uint32_t kGenr = RmTag("genr");
constexpr uint32_t kSipr = RmTag("sipr");
// What one frame may hold besides its slice table and padding.
constexpr int64_t kMaxFrame = INT32_MAX - 1 - 8 * TPacket_Storage::kMaxSlices - AV_INPUT_BUFFER_PADDING_SIZE;

// Takes want bytes of the payload (at most what is left) into the storage at offset;
// what the storage cannot hold is skipped.
void Place(TRawPacket_Storage& s, ByteReader& input, int64_t offset, int want, int& left) {
  // Bytes that do not fit are still skipped, so the reader and left stay in step with the payload
  // whatever the storage accepts.
  const int n = std::clamp(want, 0, left);
  const int got = offset >= 0 && offset <= s.size() ? s.add_data(input, int(offset), n) : 0;
  if (n > got) input.skip(n - got);
  left -= n;
}

}  // namespace

// Ends the packet under assembly: queued if complete, otherwise dropped. Either way cur_pkt is
// null afterwards, so no later fragment can join an ended packet.
void TRealMedia_Stream::finish(TRmPacketQueue& queue) {
  if (cur_pkt && cur_pkt->complete()) queue.push_back(std::move(cur_pkt));
  cur_pkt.reset();
}

// pts_base and pts_last survive. With pts_next at -1, the next RV30/RV40 frame whose type is not 3
// seeds pts_next and pts_last anew.
void TRealMedia_Stream::flush() {
  cur_pkt.reset();
  sub_packet_cnt = 0;
  pts_next = -1;
}

void TRealMedia_Stream::parse_chunk(ByteReader& input, TRmPacketQueue& queue, int length, int64_t timestamp, bool key,
                                    int64_t pos, int64_t file_size) {
  switch (parse) {
    case TRmParse::Direct:
    case TRmParse::AC3: ParseDirect(input, queue, length, timestamp, pos, parse == TRmParse::AC3); break;
    case TRmParse::AAC: ParseAac(input, queue, length, timestamp, pos); break;
    case TRmParse::Cook: ParseCook(input, queue, length, timestamp, key, pos, file_size); break;
    case TRmParse::Video: ParseVideoPayload(input, queue, length, timestamp, key, pos, file_size); break;
    case TRmParse::Void: break;
  }
}

void TRealMedia_Stream::ParseDirect(ByteReader& input, TRmPacketQueue& queue, int length, int64_t timestamp, int64_t,
                                    bool swap) {
  cur_pkt = std::make_unique<TRawPacket_Storage>(lib_index, input.tell(), timestamp, length);
  int left = length;
  Place(*cur_pkt, input, 0, length, left);
  if (swap && cur_pkt->complete()) cur_pkt->swap_bytes();
  finish(queue);
}

// Bits 4-7 of the first word count the access units, whose 16-bit sizes follow: 0x30 means three.
// Only the first unit carries the packet's time; a unit cut short by the payload's end is
// incomplete, so finish drops it.
void TRealMedia_Stream::ParseAac(ByteReader& input, TRmPacketQueue& queue, int length, int64_t timestamp, int64_t) {
  int left = length - 2;
  const int units = int(input.rb16() & 0xF0) >> 4;
  if (left < 2 * units) return;
  std::vector<int> sizes;
  sizes.reserve(static_cast<size_t>(units));
  for (int i = 0; i < units; ++i) sizes.push_back(int(input.rb16()));
  left -= 2 * units;
  for (int i = 0; i < units; ++i) {
    cur_pkt = std::make_unique<TRawPacket_Storage>(lib_index, input.tell(), i == 0 ? timestamp : AV_NOPTS_VALUE,
                                                   sizes[size_t(i)]);
    Place(*cur_pkt, input, 0, sizes[size_t(i)], left);
    finish(queue);
  }
}

// Gathers h packets of one superblock, each scattered to its place by its number y. A key packet
// restarts the count, and the block takes the position and time of packet 0.
void TRealMedia_Stream::ParseCook(ByteReader& input, TRmPacketQueue& queue, int length, int64_t timestamp, bool key,
                                  int64_t pos, int64_t file_size) {
  const int w = frame_size, h = sub_packet_h, sps = sub_packet_size, cfs = coded_framesize;
  if (key) sub_packet_cnt = 0;
  const int y = sub_packet_cnt;
  if (y == 0) {
    // A superblock left unfilled is dropped; one larger than the file could never fill.
    cur_pkt.reset();
    if (int64_t(h) * w <= file_size) cur_pkt = std::make_unique<TRawPacket_Storage>(lib_index, pos, timestamp, h * w);
  }
  if (!cur_pkt) return;
  int left = length;
  const uint32_t interleaver = uint32_t(par->codec_tag);
  if (interleaver == kInt4) {
    // Each packet gives one cfs-sized piece to every second row. With h = 4, w = 8, cfs = 4,
    // packet 1 fills offsets 4 and 20.
    for (int x = 0; x < h / 2; ++x) Place(*cur_pkt, input, int64_t(x) * 2 * w + int64_t(y) * cfs, cfs, left);
  } else if (interleaver == kGenr) {
    // Even packets fill the first half of each group of h sub-packets, odd ones the second; (h +
    // 1) / 2 leaves room for the extra even packet when h is odd. With h = 14 and sps = 4, packet
    // 1 starts at 28, packet 2 at 4.
    for (int x = 0; x < w / sps; ++x)
      Place(*cur_pkt, input, int64_t(sps) * (int64_t(h) * x + int64_t((h + 1) / 2) * (y % 2) + y / 2), sps, left);
  } else if (interleaver == kSipr) {
    Place(*cur_pkt, input, int64_t(y) * w, w, left);
  }
  if (++sub_packet_cnt < h) return;
  // The argument is the nibbles in each of 96 blocks: 288 bytes give 6.
  if (par->codec_id == AV_CODEC_ID_SIPR) cur_pkt->reorder_sipr(h * w * 2 / 96);
  sub_packet_cnt = 0;
  // The pieces arrive out of order, so the count of packets ends the block.
  cur_pkt->mark_complete();
  finish(queue);
}

// Only a complete frame without overflow may touch the timing state, so a broken one cannot shift
// the times of later frames.
void TRealMedia_Stream::FinishFrame(TRmPacketQueue& queue) {
  auto* frame = dynamic_cast<TPacket_Storage*>(cur_pkt.get());
  if (frame && frame->complete() && !frame->overflowed()) fix_video_ts(*frame);
  if (frame && frame->overflowed()) cur_pkt.reset();
  finish(queue);
}

void TRealMedia_Stream::ParseVideoPayload(ByteReader& input, TRmPacketQueue& queue, int length, int64_t timestamp,
                                          bool key, int64_t pos, int64_t file_size) {
  int left = length;
  // A number of a fragment header: 14 bits, or 30 bits in two words.
  const auto number = [&]() -> int64_t {
    // A first word above 0x3FFF is a whole number in its low 14 bits: 0x400C is 12. Otherwise it
    // is the high part: 0x3FFF, 0xFFFF gives 0x3FFFFFFF.
    if (left < 2) return 0;
    const int64_t v = input.rb16();
    left -= 2;
    if (left < 2 || v > 0x3FFF) return v & 0x3FFF;
    left -= 2;
    return v * 65536 + input.rb16();
  };
  const auto new_frame = [&](int64_t frame_length) {
    cur_pkt = std::make_unique<TPacket_Storage>(lib_index, pos, timestamp, int(frame_length));
    cur_pkt->FKeyFrame = key;
  };
  while (left > 2) {
    const unsigned hdr = input.r8();
    --left;
    const unsigned type = hdr >> 6;
    unsigned seq = 0;
    if (type != 3) {
      seq = input.r8() & 0x7F;
      --left;
    }
    if (type == 1) {
      // A whole frame: the rest of the payload, one slice.
      cur_pkt.reset();
      new_frame(left);
      Place(*cur_pkt, input, 0, left, left);
      FinishFrame(queue);
      break;
    }
    const int64_t frame_length = number();
    const int64_t offset = number();
    input.r8();  // the picture number
    --left;
    // A frame cannot be longer than the file that holds it.
    if (frame_length > std::min(file_size, kMaxFrame)) {
      cur_pkt.reset();
      break;
    }
    if (type == 3) {
      cur_pkt.reset();
      new_frame(frame_length);
      Place(*cur_pkt, input, 0, int(std::min<int64_t>(left, frame_length)), left);
      FinishFrame(queue);
      continue;
    }
    // Sequence 1 starts a frame, also when its only part is the last (type 2).
    if (seq == 1) {
      // A previous frame still waiting for parts is incomplete and is dropped here.
      FinishFrame(queue);
      new_frame(frame_length);
    } else if (cur_pkt && cur_pkt->size() != frame_length) {
      cur_pkt.reset();
    }
    const bool last = type == 2;
    // In a last part the offset counts back from the frame's end: length 12 and offset 4 put 4
    // bytes at 8.
    const int64_t at = last ? frame_length - offset : offset;
    const int64_t want = last ? offset : frame_length - offset;
    if (at < 0 || want < 0) {
      // A fragment outside its frame: the frame and the rest of the payload are dropped.
      cur_pkt.reset();
      break;
    }
    // The start of this frame was lost, so its part is skipped; another frame may follow in the
    // same payload.
    if (!cur_pkt) {
      const int n = int(std::min<int64_t>(left, want));
      input.skip(n);
      left -= n;
      continue;
    }
    Place(*cur_pkt, input, at, int(std::min<int64_t>(left, want)), left);
    if (last || cur_pkt->fill() == cur_pkt->size()) FinishFrame(queue);
  }
  if (left > 0) input.skip(left);
}

// Turns the container's time into a decoding time for RV30 and RV40, using the frame type and
// 13-bit time in the first 32 bits of the frame. Other codecs keep the packet's time.
void TRealMedia_Stream::fix_video_ts(TPacket_Storage& frame) {
  const bool rv30 = par->codec_id == AV_CODEC_ID_RV30;
  if (!rv30 && par->codec_id != AV_CODEC_ID_RV40) return;
  const uint8_t* d = frame.data();
  uint64_t bits = 0;
  for (int i = 0; i < 4; ++i) bits = bits << 8 | (i < frame.size() ? d[i] : 0);
  int at = 32;
  const auto take = [&](int n) {
    at -= n;
    return int(bits >> at & ((1u << n) - 1));
  };
  take(rv30 ? 3 : 1);
  const int type = take(2);
  take(rv30 ? 7 : 10);
  int64_t time = take(13);
  int64_t ts = frame.Fpts;
  if (type <= 1) {
    // Types 0 and 1 anchor the 13-bit clock, so pts_base + time gives this frame's container time.
    pts_base = ts - time;
  } else {
    // The high bits come from the container's time, then a step of 8192 corrects a wrap. With d13
    // = 8200 and 8190 in the header, 16382 is too far ahead and becomes 8190.
    const int64_t d13 = ts - pts_base;
    time |= d13 & ~int64_t(0x1FFF);
    if (time < d13 - 4096)
      time += 8192;
    else if (time > d13 + 4096)
      time -= 8192;
    ts = time + pts_base;
  }
  if (type != 3) {
    if (pts_next == -1) {
      pts_next = pts_last = ts;
    }
    // Every type but 3 leaves with the time of the previous such frame and keeps its own for the
    // next. Times 0, 120, 40 (type 3), 80 (type 3), 240 leave as 0, 0, 40, 80, 120.
    std::swap(ts, pts_next);
  }
  // Keeps the times from running backwards: 90 after 100 becomes 108.
  if (ts < pts_last) ts = pts_last + 8;
  pts_last = ts;
  frame.Fpts = ts;
  frame.FKeyFrame = type < 2;
}

// Insertion may move the vector's storage, so a pointer from search_index does not outlive the
// next call.
void TRealMedia_Stream::add_index_entry(const TRmIndexEntry& e) {
  const auto it = std::ranges::lower_bound(index, e.timestamp, {}, &TRmIndexEntry::timestamp);
  if (it != index.end() && it->timestamp == e.timestamp)
    *it = e;
  else
    index.insert(it, e);
}

// With entries at 0, 100 and 200, time 150 finds 100 backward and 200 forward; 250 forward finds
// nothing.
const TRmIndexEntry* TRealMedia_Stream::search_index(int64_t timestamp, int flags) const {
  if (flags & AVSEEK_FLAG_BACKWARD) {
    const auto it = std::ranges::upper_bound(index, timestamp, {}, &TRmIndexEntry::timestamp);
    return it == index.begin() ? nullptr : &*std::prev(it);
  }
  const auto it = std::ranges::lower_bound(index, timestamp, {}, &TRmIndexEntry::timestamp);
  return it == index.end() ? nullptr : &*it;
}
