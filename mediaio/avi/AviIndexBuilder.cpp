// The packet lists of the AVI reader: OpenDML standard indexes, else the legacy idx1
// (repaired entry by entry where it can be), else a scan of the movi list; then the
// durations of a cut file.
#include <QString>
#include <QTime>
#include <algorithm>
#include <cmath>

#include "mediaio/avi/AviDemuxer.h"
#include "media/ff/AvLibraries.h"
#include "media/registry/ByteReader.h"

using namespace avi;

namespace {

// kNoTime and kKeyFrame are tested against the flags of idx1 entries; kNotKey is the top bit of a
// length, as OpenDML entries and scanned chunks are read here.
constexpr uint32_t kNoTime = 0x100;
constexpr uint32_t kKeyFrame = 0x10;
constexpr uint32_t kNotKey = 0x80000000u;

// "00dc" -> 0; -1 unless the first two characters are digits.
int StreamNumber(uint32_t id) {
  const int c0 = int(id & 0xFF) - '0', c1 = int(id >> 8 & 0xFF) - '0';
  return c0 >= 0 && c0 <= 9 && c1 >= 0 && c1 <= 9 ? c0 * 10 + c1 : -1;
}

// RIFF pads chunk data to an even length, so the next header after 101 bytes of data lies 102
// bytes on; 100 stays 100.
int64_t Even(int64_t n) { return n + (n & 1); }

QString MsText(int64_t us) {
  // The clamp keeps the value within the int that addMSecs takes; a negative time shows as zero.
  const int ms = static_cast<int>(std::clamp<int64_t>(us / 1000, 0, INT32_MAX));
  return QTime(0, 0).addMSecs(ms).toString(QStringLiteral("hh:mm:ss.zzz"));
}

}  // namespace

size_t TAviDemuxer::FlatIndexesCount() const {
  size_t n = 0;
  for (const auto& s : streams) n += s->indexes.size();
  return n;
}

// free_packets also drops the super indexes and resets cur_dts, so packets added afterwards number
// from 0 again.
void TAviDemuxer::ClearAllIndexes() {
  for (auto& s : streams) s->free_packets();
}

// Appends the packets of each standard index that the super index points to. True means the stream
// has at least one packet, even when reading stopped early at the end of the file.
bool TAviDemuxer::IndexOdmlStream(TAviStream& s) {
  if (!s.has_super_index) return false;
  int64_t running = std::max<int64_t>(first_data_pos, 0);
  for (const Tavi_super_index& super : std::vector<Tavi_super_index>(s.super_indexes)) {
    if (super.qwOffset > uint64_t(file_size) || FReader->seek(static_cast<int64_t>(super.qwOffset), SEEK_SET) < 0)
      break;
    const uint32_t fcc = FReader->rl32();
    const uint32_t size = FReader->rl32();
    FReader->rl16();  // wLongsPerEntry
    FReader->r8();    // bIndexSubType
    const unsigned type = FReader->r8();
    const uint32_t in_use = FReader->rl32();
    FReader->rl32();  // dwChunkId
    int64_t base = static_cast<int64_t>(FReader->rl64() & INT64_MAX);
    FReader->rl32();
    if (fcc == 0 && size == 0 && in_use == 0) {
      s.free_packets();
      return false;
    }
    // The count is bounded by the chunk (dwSize - 24 bytes of 8-byte entries) and the file.
    const int64_t left = std::max<int64_t>(file_size - FReader->tell(), 0);
    // The smallest bound wins: with in_use 10 and size 56, (56 - 24) / 8 gives 4 entries, fewer if
    // the file ends sooner. This also keeps a damaged count from sizing the buffer.
    const int64_t count = std::min<int64_t>({in_use, size >= 24 ? (size - 24) / 8 : 0, left / 8});
    // A zero base of index type 0 is replaced by the end of the last packet read, or by the start
    // of the data for the first index.
    if (first_data_pos > 0 && base == 0 && type == 0) base = running;
    // Every packet of an index based past the end lies past it.
    if (base > file_size) return !s.indexes.empty();
    std::vector<uint8_t> entries(static_cast<size_t>(count * 8));
    // Shrinks the buffer to the bytes really read; a failed read gives zero entries, and the loop
    // ignores a partial one.
    if (count > 0) entries.resize(static_cast<size_t>(std::max(FReader->read(entries.data(), int(count * 8)), 0)));
    for (size_t at = 0; at + 8 <= entries.size(); at += 8) {
      const int64_t offset = Le32(entries, at);
      const uint32_t raw = Le32(entries, at + 4);
      // The top bit marks a packet that is no key frame and is not part of the length: 0x80000400
      // is 1024 bytes, not key.
      const uint32_t length = raw & ~kNotKey;
      if (length == 0) {
        // A zero length still takes a dts, so the times of later packets don't shift.
        s.add_empty_packet(base + offset);
        continue;
      }
      running = base + offset + length;
      if (running > file_size) return !s.indexes.empty();
      s.add_packet(base + offset, length, !(raw & kNotKey));
    }
  }
  return !s.indexes.empty();
}

// One stream without a usable index discards the lists of all streams, so that the result never
// mixes indexed and unindexed streams.
void TAviDemuxer::BuildOdmlIndex() {
  for (auto& s : streams) {
    if (!IndexOdmlStream(*s)) {
      ClearAllIndexes();
      return;
    }
    if (truncated) return;
  }
}

// Walks the 16-byte idx1 entries in file order. A misplaced entry is replaced once by the chunk
// found after the last good packet; if that fails too, all lists are cleared. FIdx1 is released on
// each way out.
void TAviDemuxer::BuildLegacyIndex() {
  struct TEntry {
    uint32_t id, flags, offset, length;
  };
  bool decided = false;
  int64_t base = 0;
  // Points into a stream's vector, which may reallocate on append; it stays valid because each
  // append here also replaces it.
  const Tinternal_index* last = nullptr;
  for (size_t at = 0; at + 16 <= FIdx1.size(); at += 16) {
    TEntry e{Le32(FIdx1, at), Le32(FIdx1, at + 4), Le32(FIdx1, at + 8), Le32(FIdx1, at + 12)};
    for (bool rebuilt = false;; rebuilt = true) {
      if (e.flags & kNoTime || e.id == MakeFourCC('r', 'e', 'c', ' ') || e.id == kList) break;
      const int number = StreamNumber(e.id);
      if (number < 0 && !last) {
        FIdx1 = {};
        return;
      }
      bool good = number >= 0;
      int64_t pos = 0;
      if (good) {
        if (size_t(number) >= streams.size()) break;
        if (!decided) {
          // The first usable entry settles what offsets count from. If a matching chunk header
          // stands at the offset itself, they are file positions, otherwise they relate to the
          // movi data.
          FReader->seek(e.offset, SEEK_SET);
          const uint32_t tag = FReader->rl32();
          const uint32_t length = FReader->rl32();
          base = tag == e.id && length == e.length ? 4 : first_data_pos;
          decided = true;
        }
        // Gives the data position after the 8-byte chunk header. With file positions, offset 2048
        // gives 4 + 2048 + 4 = 2056; relative offset 4 gives first_data_pos + 8.
        pos = base + e.offset + 4;
        good = !last || (pos > first_data_pos + 4 && pos <= file_size);
      }
      if (good) {
        last = &streams[size_t(number)]->add_packet(pos, e.length, e.flags & kKeyFrame);
        break;
      }
      if (rebuilt) {
        ClearAllIndexes();
        FIdx1 = {};
        return;
      }
      // Rebuilt from the chunk that follows the last packet added.
      FReader->seek(last->file_ofs + Even(last->size), SEEK_SET);
      // The offset is taken after the id is read, so that the next pass yields the data position.
      // With last data at 1000 and size 101, the chunk starts at 1102, tell() is 1106, and pos
      // becomes 1110.
      e.id = FReader->rl32();
      e.offset = static_cast<uint32_t>(FReader->tell() - base);
      e.length = FReader->rl32();
      e.flags = kKeyFrame;
    }
  }
  FIdx1 = {};
}

// Walks the chunks from first_data_pos to movi_end, entering lists instead of skipping them, so
// packets inside rec lists are found too.
void TAviDemuxer::ScanMovi() {
  if (first_data_pos < 0 || FReader->seek(first_data_pos, SEEK_SET) < 0) return;
  while (!FReader->feof() && FReader->tell() < movi_end) {
    const uint32_t tag = FReader->rl32();
    if (FReader->feof()) break;
    if (tag == kJunk) {
      FReader->skip(Even(FReader->rl32()));
    } else if (tag == kList) {
      FReader->rl32();  // its type is read as the next tag
    } else if (tag == kRiff) {
      FReader->skip(8);
    } else if ((tag & 0xFFFF) == MakeFourCC('i', 'x', 0, 0)) {
      FReader->skip(FReader->rl32());
    } else if (tag == MakeFourCC('r', 'e', 'c', ' ') || tag == MakeFourCC('m', 'o', 'v', 'i')) {
    } else {
      const uint32_t size = FReader->rl32();
      // An all-zero header is taken as the end of the written data, and the file is marked
      // truncated.
      if (tag == 0 && size == 0) {
        truncated = true;
        break;
      }
      const int number = StreamNumber(tag);
      if (number < 0 || size_t(number) >= streams.size()) continue;
      // A last chunk that runs past movi_end is cut to the bytes left before it.
      const int64_t length = std::min<int64_t>(movi_end - FReader->tell(), size & ~kNotKey);
      if (length < 0) break;
      streams[size_t(number)]->add_packet(FReader->tell(), static_cast<uint32_t>(length), !(size & kNotKey));
      FReader->skip(Even(length));
    }
  }
}

// Scales the header's durations down to what the packet lists hold. The first video stream with
// codec parameters is the measure, or else the last stream.
void TAviDemuxer::CorrectTruncation() {
  TAviStream* first = nullptr;
  for (auto& s : streams)
    if (s->par && s->kind() == TAviStreamKind::Video) {
      first = s.get();
      break;
    }
  if (!first && !streams.empty()) first = streams.back().get();
  if (!first) return;
  odml_frames = static_cast<uint32_t>(first->indexes.size());
  if (odml_frames == 0 || header_duration <= 0) return;
  const int64_t real = first->ToMicroseconds(odml_frames);
  if (real <= 0) return;
  const double ratio = double(header_duration) / double(real);
  FDuration = std::llround(double(header_duration) / ratio);
  const QString line = QStringLiteral("truncated AVI. Expected size <duration> %1 <%2>, real %3 <%4>\r")
                           .arg(movi_end)
                           .arg(MsText(header_duration))
                           .arg(file_size)
                           .arg(MsText(FDuration));
  Avutil().av_log(nullptr, AV_LOG_ERROR, "%s", line.toUtf8().constData());
  for (auto& s : streams) {
    const double nb = double(s->indexes.size());
    const double length = std::min(s->strh.dwLength / ratio, double(UINT32_MAX));
    // With 100 s in the header and 25 s real, ratio is 4 and a dwLength of 3000 becomes 750.
    // Against 740 packets that is within 10%, so the exact count 740 is stored; a length in other
    // units, such as bytes, keeps its scaled value.
    s->strh.dwLength = nb > 0 && length / nb >= 0.9 && length / nb <= 1.1 ? uint32_t(nb) : uint32_t(length);
    if (s->st_duration == AV_NOPTS_VALUE) continue;
    // The cap keeps llround within int64_t when a ratio below 1 enlarges the duration.
    const double duration = std::min(double(s->st_duration) / ratio, 0x1p62);
    s->st_duration = std::abs(duration - nb) >= 20 ? std::llround(duration) : int64_t(nb);
  }
}
