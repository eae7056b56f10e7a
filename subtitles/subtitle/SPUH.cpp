/*
 * Encodes pictures into DVD sub-picture units and decodes them back. Both builders reduce the
 * picture to four colours, run-length code the even lines and then the odd ones, and write a size
 * word, a table offset, the pixel data and the control sequences into FData. A successful build or
 * load ends in ParseSequences, which rebuilds DCSQTArray from the bytes. The store methods, the
 * bounds and the area getters read that list, so they show the state of the last parse.
 */
#include "subtitles/subtitle/SPUH.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <functional>
#include <span>

#include "subtitles/subtitle/ColorHistogram.h"
#include "subtitles/subtitle/RGBAColorHistogram.h"
#include "subtitles/subtitlefile/SubPalette.h"
#include "foundation/streams/Stream.h"
#include "media/ff/AvLibraries.h"

namespace {

constexpr int kMaxLineBits = 1440;
constexpr int kMaxLineBytes = kMaxLineBits / 8;
// The size and offset words are 16 bits wide, so no unit can be longer than this.
constexpr int kMaxUnitSize = 0xFFFF;

// Stop-delay units of 1024 ticks of a 90 kHz clock, rounded down: 10 s is 900000 / 1024 = 878.9,
// kept as 878.
constexpr std::array<int, 6> kTenSeconds = {0, 878, 1757, 2636, 3515, 4394};
constexpr std::array<int, 10> kSeconds = {0, 87, 175, 263, 351, 439, 527, 615, 703, 791};

class TBitWriter {
 public:
  // bits <= 16.
  void Put(uint32_t value, int bits) {
    // The mask keeps stray high bits of value out of the stream. Fewer than 8 bits are pending
    // between calls, so 16 more always fit; bits already sent shift out at the top or are dropped
    // by the byte cast.
    FAccumulator = FAccumulator << bits | (value & ((1u << bits) - 1));
    FPending += bits;
    while (FPending >= 8) {
      FPending -= 8;
      FBytes.push_back(static_cast<uint8_t>(FAccumulator >> FPending));
    }
  }
  void Pad() {
    // Each coded line starts on a byte boundary, and DecodeField skips the same gap.
    if (FPending > 0) Put(0, 8 - FPending);
  }
  std::vector<uint8_t>& Bytes() { return FBytes; }

 private:
  std::vector<uint8_t> FBytes;
  uint32_t FAccumulator = 0;
  int FPending = 0;
};

// One line: runs of equal keys, each coded with its value. A line never passes 1440 bits:
// what does not fit is filled transparent to the end.
void EncodeLine(std::span<const uint32_t> keys, std::span<const uint8_t> values, TBitWriter& out, bool& empty) {
  const int width = static_cast<int>(keys.size());
  int x = 0, b = 0;
  bool ended = false;
  // Every branch below keeps b at 1424 or less, which leaves 16 bits for the closing code within
  // the 1440.
  while (b < 1424 && x < width) {
    int run = 1;
    // A run ends where the key changes, even if the value stays the same: BuildFromBitmap passes
    // raw colours as keys.
    while (x + run < width && keys[static_cast<size_t>(x) + static_cast<size_t>(run)] == keys[static_cast<size_t>(x)])
      ++run;
    const uint32_t v = values[static_cast<size_t>(x)] & 3u;
    if (v != 0) empty = false;
    // A long run that reaches the line end needs no length: a 16-bit code with length 0 means fill
    // the rest of the line.
    if (run >= 64 && x + run >= width) {
      out.Put(v, 16);
      b += 16;
      ended = true;
      break;
    }
    if (run >= 64) {
      if (b > 1408) break;
      // The longest counted code has 8 bits for the length, so a run of 300 inside a line goes out
      // as 255 and the next round codes the other 45.
      run = std::min(run, 255);
      out.Put(static_cast<uint32_t>(run) << 2 | v, 16);
      b += 16;
    } else if (run >= 16) {
      if (b > 1412) break;
      out.Put(static_cast<uint32_t>(run) << 2 | v, 12);
      b += 12;
    } else if (run >= 4) {
      if (b > 1416) break;
      // The number is run * 4 + value, and its leading zeros tell the decoder how long the code
      // is. A run of 5 with value 2 gives 22, written as 0x16; the first nibble below 4 says that
      // another one follows.
      out.Put(static_cast<uint32_t>(run) << 2 | v, 8);
      b += 8;
    } else {
      if (b > 1420) break;
      out.Put(static_cast<uint32_t>(run) << 2 | v, 4);
      b += 4;
    }
    x += run;
  }
  if (!ended && x < width) out.Put(0, 16);
  out.Pad();
}

// The coded lines of one picture. top_size is the length of the even field, and so the offset at
// which the odd field starts.
struct TCodedRect {
  std::vector<uint8_t> bytes;
  int top_size = 0;
};

// Even lines, then odd lines, of an index map.
TCodedRect EncodeFields(int width, int height,
                        const std::function<void(int, std::vector<uint32_t>&, std::vector<uint8_t>&)>& line_of,
                        bool& empty) {
  TBitWriter out;
  std::vector<uint32_t> keys(static_cast<size_t>(width));
  std::vector<uint8_t> values(static_cast<size_t>(width));
  TCodedRect coded;
  for (int field = 0; field < 2; ++field) {
    for (int y = field; y < height; y += 2) {
      // Both buffers are reused from line to line, so the callback must write all width elements
      // or parts of the previous line are coded again.
      line_of(y, keys, values);
      EncodeLine(keys, values, out, empty);
    }
    if (field == 0) coded.top_size = static_cast<int>(out.Bytes().size());
  }
  coded.bytes = std::move(out.Bytes());
  return coded;
}

// Reads one 4-byte colour by memcpy, which needs no alignment. A null palette or a j past
// nb_colors gives 0.
uint32_t PaletteEntry(const TAVSubtitleRect& rect, int j) {
  uint32_t v = 0;
  if (rect.pict.data[1] && j < rect.nb_colors) std::memcpy(&v, rect.pict.data[1] + 4 * static_cast<ptrdiff_t>(j), 4);
  return v;
}

// One palettised rectangle; colours gets its four colours as RGBA values.
TCodedRect EncodeRect(const TAVSubtitleRect& rect, std::array<uint32_t, 4>& colours, bool& empty) {
  // Starts as all zeros, so a pixel value that gets no entry below is coded as index 0.
  std::array<uint8_t, 256> map{};
  colours = {};
  // Up to four colours fit the 2-bit code and keep their indexes; a larger palette is cut to its
  // four most frequent colours and every other index goes to the nearest of those.
  if (rect.nb_colors < 5) {
    // Values past the palette are outside the 2-bit code: shown transparent.
    const int limit = rect.nb_colors > 0 ? rect.nb_colors : 4;
    for (int v = 0; v < limit; ++v) map[static_cast<size_t>(v)] = static_cast<uint8_t>(v);
    for (int j = 0; j < std::min(rect.nb_colors, 4); ++j) colours[static_cast<size_t>(j)] = PaletteEntry(rect, j);
  } else {
    // Init raises nb_colors in the record it gets, so it works on a copy and the caller's
    // rectangle keeps its count.
    TAVSubtitleRect counted = rect;
    TRGBA_Color_Histogram histogram;
    histogram.Init(counted);
    histogram.Sort_By_Count();
    TRGBA_Color_Histogram top;
    for (int k = 0; k < std::min(4, histogram.Count()); ++k) top.Add(histogram.Items(k));
    // The top four bits of the value become the contrast in ColorWordOf, so the least opaque of
    // the chosen colours lands at index 0, the index that also fills the rest of an overlong line.
    top.Sort_By_brigthness(true);
    for (int j = 0; j < top.Count(); ++j) colours[static_cast<size_t>(j)] = top.Items(j).value();
    // Indexes past the palette were counted with colour 0.
    for (int v = 0; v < std::min(counted.nb_colors, 256); ++v)
      map[static_cast<size_t>(v)] = static_cast<uint8_t>(top.NearestIndex(PaletteEntry(rect, v)));
  }
  return EncodeFields(
      rect.w, rect.h,
      [&](int y, std::vector<uint32_t>& keys, std::vector<uint8_t>& values) {
        const uint8_t* row = rect.pict.data[0] + static_cast<ptrdiff_t>(y) * rect.pict.linesize[0];
        for (int x = 0; x < rect.w; ++x) {
          values[static_cast<size_t>(x)] = map[row[x]];
          keys[static_cast<size_t>(x)] = values[static_cast<size_t>(x)];
        }
      },
      empty);
}

// Packs four palette slots and four alphas into two words, index 0 in the lowest nibble. Alpha
// keeps its top four bits, so 0x7F becomes 7. Without a palette the colour word is 0.
uint16_t ColorWordOf(const std::array<uint32_t, 4>& colours, TSub_Palette* P, uint16_t& contrast) {
  uint16_t colour = 0;
  contrast = 0;
  for (int j = 0; j < 4; ++j) {
    const uint32_t c = colours[static_cast<size_t>(j)];
    if (P) colour |= static_cast<uint16_t>((P->push(ValueToRGBA(c)) & 0xF) << (4 * j));
    contrast |= static_cast<uint16_t>((c >> 28) << (4 * j));
  }
  return colour;
}

int Nibble(uint16_t word, int j) { return word >> (4 * j) & 0xF; }

}  // namespace

int MsToSpuDelay(bool Pal, int ms) {
  if (ms <= 0) return 0;
  // For 83456 ms in PAL: 1 minute, 2 tens, 3 seconds and 456 ms. The rest is cut to 11 whole
  // frames, 11 * 3600 / 1024 = 38 units, and the sum is 5273 + 1757 + 263 + 38 = 7331.
  const int m = ms / 60000, t = ms % 60000 / 10000, s = ms % 10000 / 1000, r = ms % 1000;
  const int f = Pal ? r / 40 * 3600 / 1024 : r * 30 / 1001 * 3000 / 1024;
  // The delay word has 16 bits: longer durations stop at its largest value.
  return static_cast<int>(std::min<int64_t>(
      int64_t{5273} * m + kTenSeconds[static_cast<size_t>(t)] + kSeconds[static_cast<size_t>(s)] + f, 0xFFFF));
}

TSPUH::TSPUH(uint8_t* Buffer, int size) : TSubPData(nullptr, Buffer, size) {}

int TSPUH::BuildFromAvSubtitle(const TAVSubtitle& Avs, TSub_Palette* P) {
  // Widened before subtracting, so an end before the start gives the positive span instead of a
  // wrapped number.
  const int64_t duration = std::abs(int64_t{Avs.end_display_time} - int64_t{Avs.start_display_time});
  struct TPlaced {
    const TAVSubtitleRect* rect;
    TCodedRect coded;
  };
  std::vector<TPlaced> placed;
  // These stay when the first rectangle is skipped, or when it has no palette and the unit holds
  // no earlier sequence to take the words from.
  uint16_t colour = 0x0123, contrast = 0x0FF7;
  bool empty = true;
  for (uint32_t i = 0; Avs.rects && i < Avs.num_rects; ++i) {
    const TAVSubtitleRect* rect = Avs.rects[i];
    // Rows shorter than the width would be read past their end, so such a rectangle is skipped
    // like an empty one.
    if (!rect || rect->w <= 0 || rect->h <= 0 || !rect->pict.data[0] || rect->pict.linesize[0] < rect->w) continue;
    std::array<uint32_t, 4> colours{};
    placed.push_back({rect, EncodeRect(*rect, colours, empty)});
    // The unit carries one colour word and one contrast word, and only the rectangle at position 0
    // sets them.
    if (i != 0) continue;
    if (rect->nb_colors != 0) {
      colour = ColorWordOf(colours, P, contrast);
    } else if (const TSubPControlHdr* first = GetHeader(0)) {
      if (first->HaveColor()) colour = first->CH().Color;
      if (first->Havecontrast()) contrast = first->CH().Contrast;
    }
  }
  if (placed.empty()) return 0;
  int p0 = 4;
  for (const TPlaced& p : placed) p0 += static_cast<int>(p.coded.bytes.size());
  const int n = static_cast<int>(placed.size());
  // The first sequence takes 4 bytes for delay and next offset, 1 for the display command, 3 for
  // colour, 3 for contrast and 1 for the end, plus 12 for each rectangle: 7 for its area and 5 for
  // its field offsets.
  const int stop_offset = p0 + 12 + 12 * n;
  int size = stop_offset + (duration > 0 ? 6 : 0);
  size += size & 1;
  // Tested before any write, and it also ensures that the 16-bit casts of offsets below lose
  // nothing. Colours have already been pushed to P by then, even if the result is 0.
  if (size > kMaxUnitSize || !Allocate(size)) return 0;
  std::memset(FData, 0, static_cast<size_t>(size));
  SetWord(0, static_cast<uint16_t>(size));
  SetWord(2, static_cast<uint16_t>(p0));
  int pos = 4;
  std::vector<TLineOff> offsets;
  for (const TPlaced& p : placed) {
    std::memcpy(FData + pos, p.coded.bytes.data(), p.coded.bytes.size());
    offsets.push_back({static_cast<uint16_t>(pos), static_cast<uint16_t>(pos + p.coded.top_size)});
    pos += static_cast<int>(p.coded.bytes.size());
  }
  SetWord(pos, 0);
  // A sequence whose next offset is its own marks the last one, so without a stop sequence the
  // first points to itself.
  SetWord(pos + 2, static_cast<uint16_t>(duration > 0 ? stop_offset : p0));
  pos += 4;
  auto put = [&](uint8_t b) { SetByte(pos++, b); };
  // In the DVD format command 0 is a forced start of display and command 1 a normal one.
  put(Avs.ForceDisplay ? 0x00 : 0x01);
  put(0x03), put(static_cast<uint8_t>(colour >> 8)), put(static_cast<uint8_t>(colour));
  put(0x04), put(static_cast<uint8_t>(contrast >> 8)), put(static_cast<uint8_t>(contrast));
  for (int k = 0; k < n; ++k) {
    const TAVSubtitleRect& r = *placed[static_cast<size_t>(k)].rect;
    // Edges are inclusive, and each pair is packed as two 12-bit numbers in three bytes: x 100
    // with width 120 runs to 219 and is written 06 40 DB.
    const int sx = r.x, ex = r.x + r.w - 1, sy = r.y, ey = r.y + r.h - 1;
    put(0x05);
    put(static_cast<uint8_t>(sx >> 4)), put(static_cast<uint8_t>((sx & 0xF) << 4 | (ex >> 8 & 0xF)));
    put(static_cast<uint8_t>(ex));
    put(static_cast<uint8_t>(sy >> 4)), put(static_cast<uint8_t>((sy & 0xF) << 4 | (ey >> 8 & 0xF)));
    put(static_cast<uint8_t>(ey));
    put(0x06);
    const TLineOff o = offsets[static_cast<size_t>(k)];
    put(static_cast<uint8_t>(o.Line1Of >> 8)), put(static_cast<uint8_t>(o.Line1Of));
    put(static_cast<uint8_t>(o.Line2Of >> 8)), put(static_cast<uint8_t>(o.Line2Of));
  }
  put(0xFF);
  if (duration > 0) {
    const int ms = static_cast<int>(std::min<int64_t>(duration, INT_MAX));
    // At least one frame, 3600 / 1024 = 3 or 3000 / 1024 = 2; a duration shorter than a frame
    // would otherwise give a stop at time 0.
    const int delay = std::max(MsToSpuDelay(Avs.Pal, ms), Avs.Pal ? 3 : 2);
    SetWord(pos, static_cast<uint16_t>(delay));
    SetWord(pos + 2, static_cast<uint16_t>(pos));
    pos += 4;
    put(0x02);
    put(0xFF);
  }
  if (pos & 1) put(0xFF);
  Fempty = empty;
  // The old sequences viewed the old bytes: read the new ones.
  ParseSequences();
  // Parsing sets the duration from the delay word, which is coarser than a millisecond, so the
  // exact value is put back.
  FDurationMs = static_cast<int>(std::min<int64_t>(duration, INT_MAX));
  return FSize;
}

void TSPUH::Reorder_Colors(TColor32* colors, int count) {
  // The colour weights add up to 1024, so one step of alpha counts as much as one step in all
  // three channels together.
  auto key = [](TColor32 c) {
    return 1024 * int64_t(c >> 24) + 306 * int64_t(c & 0xFF) + 601 * int64_t(c >> 8 & 0xFF) +
           117 * int64_t(c >> 16 & 0xFF);
  };
  // Selection sort in place, largest key first.
  for (int i = 0; i < count; ++i) {
    int best = i;
    for (int k = i + 1; k < count; ++k)
      if (key(colors[k]) > key(colors[best])) best = k;
    std::swap(colors[i], colors[best]);
  }
  // Keys 9, 7, 5, 1 end as 5, 7, 9, 1.
  if (count >= 3) std::swap(colors[0], colors[2]);
}

int TSPUH::BuildFromBitmap(const QImage& Bmp, int aDurationMs, uint16_t OffsetX, uint16_t OffsetY, bool ForceDisplay,
                           TSub_Palette* P) {
  // The old sequences go before the bytes they view are replaced. Unlike BuildFromAvSubtitle, a
  // result of 0 therefore leaves the unit without sequences and with the new duration.
  DCSQTArray.clear();
  FDurationMs = aDurationMs;
  const QImage image = Bmp.convertToFormat(QImage::Format_ARGB32);
  TColor_Histogram histogram;
  histogram.Init(image);
  // The histogram ends with the most frequent colours.
  std::array<TColor32, 4> colours{};
  for (int j = 0; j < std::min(4, histogram.Count()); ++j)
    colours[static_cast<size_t>(j)] = histogram.Items(histogram.Count() - 1 - j).color;
  Reorder_Colors(colours.data(), 4);
  uint16_t colour = 0, contrast = 0;
  for (int j = 0; j < 4; ++j) {
    const TColor32 c = colours[static_cast<size_t>(j)];
    // Without a palette index j names slot j, which gives the colour word 0x3210.
    colour |= static_cast<uint16_t>(((P ? P->push(c) : j) & 0xF) << (4 * j));
    contrast |= static_cast<uint16_t>((c >> 28) << (4 * j));
  }
  auto nearest = [&](TColor32 c) {
    int best = 0;
    int64_t best_distance = INT64_MAX;
    for (int j = 0; j < 4; ++j) {
      const TColor32 e = colours[static_cast<size_t>(j)];
      if (e == c) return j;
      int64_t d = 0;
      for (int shift : {24, 0, 8, 16}) {
        const int64_t delta = int64_t(e >> shift & 0xFF) - int64_t(c >> shift & 0xFF);
        // Alpha outweighs colour: a difference of 2 costs 4 * 65536 = 262144, more than the 3 *
        // 65025 = 195075 that the other channels can reach together.
        d += (shift == 24 ? 65536 : 1) * delta * delta;
      }
      if (d < best_distance) best_distance = d, best = j;
    }
    return best;
  };
  bool empty = true;
  const TCodedRect coded = EncodeFields(
      image.width(), image.height(),
      [&](int y, std::vector<uint32_t>& keys, std::vector<uint8_t>& values) {
        const auto* row = reinterpret_cast<const TColor32*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
          keys[static_cast<size_t>(x)] = row[x];
          values[static_cast<size_t>(x)] = static_cast<uint8_t>(nearest(row[x]));
        }
      },
      empty);
  const int c = static_cast<int>(coded.bytes.size());
  if (c == 0) return 0;
  const int table = c + 6;
  // 6 bytes before the data, 24 for the first sequence, 6 for a stop and 1 to make the size even:
  // 101 data bytes with a duration give 101 + 30 + 1 + 6 = 138.
  int size = c + 30 + (c & 1) + (aDurationMs > 0 ? 6 : 0);
  if (size > kMaxUnitSize || !Allocate(size)) return 0;
  std::memset(FData, 0, static_cast<size_t>(size));
  SetWord(0, static_cast<uint16_t>(size));
  SetWord(2, static_cast<uint16_t>(table));
  std::memcpy(FData + 6, coded.bytes.data(), static_cast<size_t>(c));
  {
    TSubPControlHdr first(this);
    first.TSubPData::SetOffset(table);
    first.SetTimeMs(0);
    const QRect area(QPoint(OffsetX, OffsetY), QSize(image.width(), image.height()));
    const uint16_t end =
        first.BuildFirst(area, {6, static_cast<uint16_t>(6 + coded.top_size)}, ForceDisplay, colour, contrast);
    // The stop sequence follows directly after the first; without one the first points to itself
    // as the last.
    first.SetNext_Hdr(static_cast<uint16_t>(aDurationMs > 0 ? table + end : table));
    if (aDurationMs > 0) {
      TSubPControlHdr stop(this);
      stop.TSubPData::SetOffset(table + end);
      stop.SetTimeMs(aDurationMs);
      stop.SetNext_Hdr(static_cast<uint16_t>(table + end));
      stop.BuildStop();
    }
  }
  // This is below size only when the data length is odd, and then the one spare byte is filled.
  const int end = table + 24 + (aDurationMs > 0 ? 6 : 0);
  if (end < size) SetByte(end, 0xFF);
  Fempty = empty;
  ParseSequences();
  FDurationMs = aDurationMs;
  return size;
}

// Steps through the table by the parsed size of each sequence, not by its next offset. FDurationMs
// is not reset here: a unit without a stop keeps the old value, which is why the loaders zero it
// first.
void TSPUH::ParseSequences() {
  DCSQTArray.clear();
  FForced = false;
  // The declared size may exceed the memory held, so the smaller of the two is the limit.
  const int size = std::min<int>(SPDSZ(), FSize);
  int pos = SP_DCSQT_offset();
  // The shortest sequence has 4 bytes of header, a command and an end byte, so fewer than 6
  // remaining bytes are not parsed.
  while (pos < size - 5) {
    auto header = std::make_unique<TSubPControlHdr>(this);
    header->TSubPData::SetOffset(pos);
    header->Parse(pos, size);
    // Command 2 stops the display, so its time is the duration; with several stops the last one
    // wins.
    if (header->CH().Command == 2) FDurationMs = header->TimeMs();
    FForced = FForced || header->Forced();
    pos += header->HdrSize();
    DCSQTArray.push_back(std::move(header));
  }
  Fempty = NumberOfRects() == 0;
}

int TSPUH::LoadFromBuffer(const uint8_t* Mem, int Size) {
  DCSQTArray.clear();
  FForced = false;
  FDurationMs = 0;
  if (!Mem || Size < 4) return 0;
  const int declared = Mem[0] << 8 | Mem[1];
  if (declared == 0) return 0;
  // A declared size of 1 to 3 still gets 4 bytes, so that both header words exist.
  if (!Allocate(std::max(declared, 4))) return 0;
  // Input shorter than its declared size leaves zeros at the tail instead of leftover memory.
  std::memset(FData, 0, static_cast<size_t>(FSize));
  std::memcpy(FData, Mem, static_cast<size_t>(std::min(declared, Size)));
  ParseSequences();
  return declared;
}

int TSPUH::LoadFromStream(TStream& S) {
  DCSQTArray.clear();
  FForced = false;
  FDurationMs = 0;
  uint8_t head[4];
  const int got = static_cast<int>(S.ReadUpTo(head, 4));
  // The result counts what was taken from the stream, so a short head returns fewer than 4 and a
  // declared size of 0 returns 4 with no sequences.
  if (got < 4) return got;
  const int declared = head[0] << 8 | head[1];
  if (declared == 0) return 4;
  if (!Allocate(std::max(declared, 4))) return 4;
  std::memset(FData, 0, static_cast<size_t>(FSize));
  std::memcpy(FData, head, 4);
  const int read = declared > 4 ? static_cast<int>(S.ReadUpTo(FData + 4, declared - 4)) : 0;
  ParseSequences();
  return 4 + read;
}

// Null for an index outside the list. The unit owns the header, so the pointer ends with the next
// build or load that clears the list.
TSubPControlHdr* TSPUH::GetHeader(int i) const {
  return i >= 0 && i < SP_DCSQT_Count() ? DCSQTArray[static_cast<size_t>(i)].get() : nullptr;
}

int TSPUH::NumberOfRects() const {
  return static_cast<int>(std::ranges::count_if(DCSQTArray, [](const auto& h) { return h->HaveRect(); }));
}

QRect TSPUH::GetBounds() const {
  int left = INT_MAX, top = INT_MAX, right = 0, bottom = 0;
  for (const auto& h : DCSQTArray) {
    if (!h->HaveRect()) continue;
    const QRect& a = h->CH().PicCoord;
    left = std::min(left, a.left()), top = std::min(top, a.top());
    right = std::max(right, a.right()), bottom = std::max(bottom, a.bottom());
  }
  // With no areas left and top are still INT_MAX here, and this brings them down to 0.
  left = std::min(left, right);
  top = std::min(top, bottom);
  return QRect(QPoint(left, top), QPoint(right, bottom));
}

int TSPUH::AreaLeft(int i) const {
  const TSubPControlHdr* h = GetHeader(i);
  return h ? std::clamp(h->CH().PicCoord.left(), 0, 719) : 0;
}

int TSPUH::AreaTop(int i) const {
  const TSubPControlHdr* h = GetHeader(i);
  return h ? std::clamp(h->CH().PicCoord.top(), 0, 575) : 0;
}

int TSPUH::AreaWidth(int i) const {
  const TSubPControlHdr* h = GetHeader(i);
  // Clamped apart from the left edge, so left plus width can still pass 720; StoreToBitmap
  // therefore tests each column against the bitmap.
  return h ? std::clamp(h->CH().PicCoord.right() - h->CH().PicCoord.left() + 1, 1, 720) : 1;
}

int TSPUH::AreaHeight(int i) const {
  const TSubPControlHdr* h = GetHeader(i);
  return h ? std::clamp(h->CH().PicCoord.bottom() - h->CH().PicCoord.top() + 1, 1, 576) : 1;
}

// Advances BitIndex by the bits read, at most 25. Bit 10 lies in byte 4 + 1 = 5, shifted down by 7
// - 2 = 5.
uint32_t TSPUH::GetBits(unsigned N) {
  if (N == 0) return 0;
  N = std::min(N, 25u);
  uint32_t value = 0;
  for (unsigned k = 0; k < N; ++k, ++BitIndex) {
    const int byte = 4 + BitIndex / 8;
    value = value << 1 | (GetByte(byte) >> (7 - BitIndex % 8) & 1u);
  }
  return value;
}

// Decodes the bytes from one offset up to another into every second line, beginning with
// first_line. Lines that the data does not reach keep what the buffer held, so both callers pass
// zeroed memory.
void TSPUH::DecodeField(int from, int to, int first_line, int width, int height, uint8_t* pixels, int linesize) {
  to = std::min(to, FSize);
  int64_t bit = int64_t{from} * 8;
  const int64_t end = int64_t{to} * 8;
  auto nibble = [&] {
    const int byte = static_cast<int>(bit / 8);
    const int v = bit % 8 == 0 ? GetByte(byte) >> 4 : GetByte(byte) & 0xF;
    bit += 4;
    return static_cast<uint32_t>(v);
  };
  int x = 0, y = first_line;
  while (y < height && bit < end) {
    uint32_t v = nibble();
    // Each threshold tests for leading zeros that call for another nibble. 0x16 starts with 1,
    // takes the 6, is at least 0x10 and stops: length 5, value 2.
    if (v < 0x4) {
      v = v << 4 | nibble();
      if (v < 0x10) {
        v = v << 4 | nibble();
        if (v < 0x40) {
          v = v << 4 | nibble();
          // Length 0 stands for the rest of the line; the low two bits keep the value.
          if (v < 0x4) v |= static_cast<uint32_t>(width - x) << 2;
        }
      }
    }
    // Cut at the line end so that the fill stays in its row. The length is at least 1 here, so the
    // loop always moves on.
    const int len = std::min(static_cast<int>(v >> 2), width - x);
    std::memset(pixels + static_cast<ptrdiff_t>(y) * linesize + x, static_cast<int>(v & 3), static_cast<size_t>(len));
    x += len;
    if (x >= width) {
      x = 0;
      y += 2;
      // Moves to the next byte boundary, where the next line begins: bit 20 becomes 24, and 24
      // stays.
      bit = (bit + 7) / 8 * 8;
    }
  }
}

int TSPUH::StoreToAvSubtitle(TAVSubtitle& AVS, const TSub_Palette* P) {
  const TAvutilEntries& util = Avutil();
  AVS.format = 0;
  AVS.end_display_time = AVS.start_display_time + static_cast<uint32_t>(std::max(FDurationMs, 0));
  // Rectangles are allocated only when the record has none; existing ones are filled again.
  if (AVS.num_rects == 0 && !AllocAvSubtitleRects(AVS, NumberOfRects())) return 0;
  AVS.ForceDisplay = false;
  AVS.Pal = false;
  if (!AVS.rects || AVS.num_rects == 0) {
    AVS.rects = nullptr;
    return 0;
  }
  uint32_t current = 0;
  for (int i = 0; i < SP_DCSQT_Count() && current < AVS.num_rects; ++i) {
    const TSubPControlHdr& h = *GetHeader(i);
    if (!AVS.rects[current]) break;
    TAVSubtitleRect& rect = *AVS.rects[current];
    // current moves on only after an area, so colours from a sequence without one stay with the
    // rectangle that the next area fills.
    if (h.HaveColor()) {
      util.av_freep(&rect.pict.data[1]);
      // Buffers in the record come from FFmpeg's allocator because av_freep releases them.
      auto* palette = static_cast<uint32_t*>(util.av_malloc(4 * sizeof(uint32_t)));
      if (!palette) return 0;
      const uint32_t defaults[4] = {0, 0xFFFFFFFFu, 0xFF000000u, 0x7F000000u};
      for (int j = 0; j < 4; ++j) {
        uint32_t c = defaults[j];
        if (P) c = SwapRedBlue(P->GetColor(Nibble(h.CH().Color, j)));
        if (h.Havecontrast()) {
          const int n = Nibble(h.CH().Contrast, j);
          // A contrast of 7 becomes alpha 112, while 15 becomes 255 and not 240, so that full
          // contrast is fully opaque.
          c = (c & 0x00FFFFFFu) | uint32_t(n == 15 ? 255 : n * 16) << 24;
        }
        std::memcpy(reinterpret_cast<uint8_t*>(palette) + 4 * static_cast<ptrdiff_t>(j), &c, 4);
      }
      rect.pict.data[1] = reinterpret_cast<uint8_t*>(palette);
      rect.nb_colors = 4;
    }
    if (!h.HaveRect()) continue;
    AVS.ForceDisplay = AVS.ForceDisplay || h.Forced();
    rect.x = AreaLeft(i), rect.y = AreaTop(i), rect.w = AreaWidth(i), rect.h = AreaHeight(i);
    rect.subt_type = 1;
    // Rounds the row up to a multiple of 16: width 100 gives 112.
    rect.pict.linesize[0] = (rect.w + 15) & ~15;
    util.av_freep(&rect.pict.data[0]);
    rect.pict.data[0] = static_cast<uint8_t*>(
        util.av_mallocz(static_cast<size_t>(rect.pict.linesize[0]) * static_cast<size_t>(rect.h + 1)));
    if (!rect.pict.data[0]) return 0;
    const TLineOff o = h.CH().LineOff;
    DecodeField(o.Line1Of, o.Line2Of, 0, rect.w, rect.h, rect.pict.data[0], rect.pict.linesize[0]);
    // The odd field has no stored end, so the start of the control table limits it.
    DecodeField(o.Line2Of, SP_DCSQT_offset(), 1, rect.w, rect.h, rect.pict.data[0], rect.pict.linesize[0]);
    ++current;
  }
  return static_cast<int>(AVS.num_rects);
}

int TSPUH::StoreToBitmap(QImage& Bmp, const TSub_Palette* P) {
  TColor32 colours[4] = {0, 0xFFFFFFFFu, 0xFF000000u, 0x7F000000u};
  // Areas are drawn clamped to a 720 x 576 picture: the bitmap needs no more.
  const QRect bounds = GetBounds();
  // Edges are inclusive, hence the + 1; a unit without areas gives a 1 x 1 bitmap and the result
  // 0.
  Bmp = QImage(std::min(bounds.right() + 1, 720), std::min(bounds.bottom() + 1, 576), QImage::Format_ARGB32);
  if (Bmp.isNull()) return 0;
  Bmp.fill(colours[3]);
  int drawn = 0;
  std::vector<uint8_t> map;
  for (int i = 0; i < SP_DCSQT_Count(); ++i) {
    const TSubPControlHdr& h = *GetHeader(i);
    // colours lives across the loop, so a sequence that sets none is drawn with those of the
    // sequences before it.
    if (P && h.HaveColor()) {
      for (int j = 0; j < 4; ++j) colours[j] = P->GetColor(Nibble(h.CH().Color, j));
    } else if (h.Havecontrast()) {
      for (int j = 0; j < 4; ++j) {
        const int n = Nibble(h.CH().Contrast, j);
        colours[j] = (colours[j] & 0x00FFFFFFu) | uint32_t(n == 15 ? 255 : n * 16) << 24;
      }
    }
    if (!h.HaveRect()) continue;
    const int left = AreaLeft(i), top = AreaTop(i), w = AreaWidth(i), hgt = AreaHeight(i);
    map.assign(static_cast<size_t>(w) * static_cast<size_t>(hgt), 0);
    const TLineOff o = h.CH().LineOff;
    DecodeField(o.Line1Of, o.Line2Of, 0, w, hgt, map.data(), w);
    DecodeField(o.Line2Of, SP_DCSQT_offset(), 1, w, hgt, map.data(), w);
    for (int y = 0; y < hgt && top + y < Bmp.height(); ++y) {
      auto* row = reinterpret_cast<TColor32*>(Bmp.scanLine(top + y));
      // Index 0 is not drawn, so the background or an earlier area shows through.
      for (int x = 0; x < w && left + x < Bmp.width(); ++x)
        if (const uint8_t v = map[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)])
          row[left + x] = colours[v];
    }
    ++drawn;
  }
  return drawn;
}
