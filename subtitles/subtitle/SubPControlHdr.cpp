/*
 * Reads and writes display control sequences in place, in the bytes of the unit they belong to.
 * SetOffset moves the view and Parse fills FCh and the flags from it; the Build methods go the
 * other way, writing commands behind the four header bytes and setting the matching fields.
 * FHdrSize holds the sequence's length after either route. The delay and next-offset words have
 * setters of their own, and the Build methods leave them alone.
 */
#include "subtitles/subtitle/SubPControlHdr.h"

#include <algorithm>

namespace {

enum : uint8_t {
  kForcedStart = 0x00,
  kStart = 0x01,
  kStop = 0x02,
  kSetColor = 0x03,
  kSetContrast = 0x04,
  kSetArea = 0x05,
  kSetLineOffsets = 0x06,
  kChangeColorContrast = 0x07,
  kEnd = 0xFF,
};

}  // namespace

int SpuDelayToMs(int delay) { return delay * 1024 / 90; }

// The product is taken in 64 bits so that a long time can't overflow, then held to what a delay
// word can carry. The division truncates: 1000 ms becomes 87 units, which read back as 989 ms.
int MsToSpuDelayUnits(int ms) { return static_cast<int>(std::clamp<int64_t>(int64_t{ms} * 90 / 1024, 0, 0xFFFF)); }

void TSubPControlHdr::SetOffset(int offset) {
  TSubPData::SetOffset(offset);
  // The view has to be in place first, since Parse reads from position 0 of this block, not of the
  // parent.
  Parse(offset, FParent ? FParent->Size() : 0);
}

void TSubPControlHdr::Parse(int offset, int limit) {
  FOffset = offset;
  FCh = TControlHeader{};
  FForced = FHaveRect = FHaveColor = FHaveContrast = false;
  FCh.TimeMs = SpuDelayToMs(GetWord(0));
  FCh.NextOff = GetWord(2);
  // A sequence with neither a start nor a stop command counts as a start.
  FCh.Command = 1;
  // The sequence ends at the next one, or with the unit for the last.
  const int end = std::min(FCh.NextOff == offset ? limit : int{FCh.NextOff}, limit) - offset;
  // A next offset lying before this sequence makes end negative; the loop is then skipped and the
  // size comes out as 4.
  const int stop = std::min(end, Size());
  int pos = 4;
  while (pos < stop) {
    const uint8_t code = GetByte(pos++);
    if (code == kEnd) break;
    auto has = [&](int n) { return pos + n <= stop; };
    switch (code) {
      case kForcedStart:
        FForced = true;
        FCh.Command = 1;
        break;
      case kStart: FCh.Command = 1; break;
      case kStop: FCh.Command = 2; break;
      case kSetColor:
        // An operand cut off by the end stops the parsing: the fields read so far stay, and the
        // size runs up to the cut.
        if (!has(2)) return void(FHdrSize = static_cast<uint16_t>(stop));
        FCh.Color = GetWord(pos);
        FHaveColor = true;
        pos += 2;
        break;
      case kSetContrast:
        if (!has(2)) return void(FHdrSize = static_cast<uint16_t>(stop));
        FCh.Contrast = GetWord(pos);
        FHaveContrast = true;
        pos += 2;
        break;
      case kSetArea: {
        if (!has(6)) return void(FHdrSize = static_cast<uint16_t>(stop));
        uint8_t b[6];
        for (int k = 0; k < 6; ++k) b[k] = GetByte(pos + k);
        // Two 12-bit numbers share three bytes: 02 82 CF gives the start 0x028 = 40 and the end
        // 0x2CF = 719.
        const int sx = b[0] << 4 | b[1] >> 4, ex = (b[1] & 0xF) << 8 | b[2];
        const int sy = b[3] << 4 | b[4] >> 4, ey = (b[4] & 0xF) << 8 | b[5];
        FCh.PicCoord = QRect(QPoint(sx, sy), QPoint(ex, ey));
        pos += 6;
        break;
      }
      case kSetLineOffsets:
        if (!has(4)) return void(FHdrSize = static_cast<uint16_t>(stop));
        FCh.LineOff = {GetWord(pos), GetWord(pos + 2)};
        FHaveRect = true;
        pos += 4;
        break;
      // The length word counts its own two bytes, so 2 are skipped even when it holds less. A
      // length past the end just ends the loop, and the size is clamped below.
      case kChangeColorContrast: pos += std::max<int>(GetWord(pos), 2); break;
      default: break;
    }
  }
  FHdrSize = static_cast<uint16_t>(std::max(4, std::min(pos, std::max(stop, 4))));
}

void TSubPControlHdr::SetTimeMs(int value) {
  // FCh keeps the exact value while the word holds the rounded one, so TimeMs can drop after a new
  // Parse.
  FCh.TimeMs = value;
  SetWord(0, static_cast<uint16_t>(MsToSpuDelayUnits(value)));
}

void TSubPControlHdr::SetNext_Hdr(uint16_t value) {
  FCh.NextOff = value;
  SetWord(2, value);
}

uint16_t TSubPControlHdr::BuildFirst(const QRect& Coord, TLineOff LineOff, bool ForcedDisplay, uint16_t Color,
                                     uint16_t Contrast) {
  const int sx = Coord.left(), ex = Coord.right(), sy = Coord.top(), ey = Coord.bottom();
  const uint8_t bytes[] = {ForcedDisplay ? kForcedStart : kStart,
                           kSetColor,
                           static_cast<uint8_t>(Color >> 8),
                           static_cast<uint8_t>(Color),
                           kSetContrast,
                           static_cast<uint8_t>(Contrast >> 8),
                           static_cast<uint8_t>(Contrast),
                           kSetArea,
                           static_cast<uint8_t>(sx >> 4),
                           static_cast<uint8_t>((sx & 0xF) << 4 | (ex >> 8 & 0xF)),
                           static_cast<uint8_t>(ex),
                           static_cast<uint8_t>(sy >> 4),
                           static_cast<uint8_t>((sy & 0xF) << 4 | (ey >> 8 & 0xF)),
                           static_cast<uint8_t>(ey),
                           kSetLineOffsets,
                           static_cast<uint8_t>(LineOff.Line1Of >> 8),
                           static_cast<uint8_t>(LineOff.Line1Of),
                           static_cast<uint8_t>(LineOff.Line2Of >> 8),
                           static_cast<uint8_t>(LineOff.Line2Of),
                           kEnd};
  // These 20 bytes after the 4 header bytes make the 24 returned. SetByte drops what lies outside
  // the block, so the block must see that many bytes.
  for (size_t k = 0; k < sizeof bytes; ++k) SetByte(4 + static_cast<int>(k), bytes[k]);
  FCh.PicCoord = Coord;
  FCh.LineOff = LineOff;
  FCh.Command = 1;
  FCh.Color = Color;
  FCh.Contrast = Contrast;
  FForced = ForcedDisplay;
  FHaveRect = FHaveColor = FHaveContrast = true;
  return FHdrSize = 24;
}

uint16_t TSubPControlHdr::BuildStop() {
  SetByte(4, kStop);
  SetByte(5, kEnd);
  FCh.Command = 2;
  return FHdrSize = 6;
}

// The commands fill bytes 4 to 10, so a further command or the end byte belongs at 11, the size
// returned.
uint16_t TSubPControlHdr::BuildColorMap(uint16_t Color, uint16_t Contrast, bool ForceDisplay) {
  SetByte(4, ForceDisplay ? kForcedStart : kStart);
  SetByte(5, kSetColor);
  SetWord(6, Color);
  SetByte(8, kSetContrast);
  SetWord(9, Contrast);
  FCh.Command = 1;
  FCh.Color = Color;
  FCh.Contrast = Contrast;
  FForced = ForceDisplay;
  FHaveColor = FHaveContrast = true;
  return FHdrSize = 11;
}
