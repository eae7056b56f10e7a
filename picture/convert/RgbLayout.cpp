/*
 * Maps packed RGB formats to field positions and moves pixels between memory and words.
 * RgbLayoutOf fills the layout, whose size and byte order steer ReadPackedWord and
 * WritePackedWord; WidenField then takes one component out of a word that was read.
 */
#include "picture/convert/RgbLayout.h"

namespace {

TRgbLayout Make(TRgbField r, TRgbField g, TRgbField b, uint8_t bytes, bool bigEndian = false, bool twoPerByte = false) {
  return TRgbLayout{r, g, b, bytes, bigEndian, twoPerByte};
}

}  // namespace

bool RgbLayoutOf(EPixelFormat format, TRgbLayout& layout) {
  switch (format) {
    case PFMT_RGB565LE:
    // Each pair is shift, then width: {11, 5} is red in bits 11 to 15. Fields refer to the
    // assembled word, so both byte orders share them.
    case PFMT_RGB565BE: layout = Make({11, 5}, {5, 6}, {0, 5}, 2, format == PFMT_RGB565BE); return true;
    case PFMT_BGR565LE:
    case PFMT_BGR565BE: layout = Make({0, 5}, {5, 6}, {11, 5}, 2, format == PFMT_BGR565BE); return true;
    case PFMT_RGB555LE:
    case PFMT_RGB555BE: layout = Make({10, 5}, {5, 5}, {0, 5}, 2, format == PFMT_RGB555BE); return true;
    case PFMT_BGR555LE:
    case PFMT_BGR555BE: layout = Make({0, 5}, {5, 5}, {10, 5}, 2, format == PFMT_BGR555BE); return true;
    case PFMT_RGB444LE:
    case PFMT_RGB444BE: layout = Make({8, 4}, {4, 4}, {0, 4}, 2, format == PFMT_RGB444BE); return true;
    case PFMT_BGR444LE:
    case PFMT_BGR444BE: layout = Make({0, 4}, {4, 4}, {8, 4}, 2, format == PFMT_BGR444BE); return true;
    case PFMT_RGB8: layout = Make({6, 2}, {3, 3}, {0, 3}, 1); return true;
    case PFMT_BGR8: layout = Make({0, 3}, {3, 3}, {6, 2}, 1); return true;
    case PFMT_RGB4_BYTE:
    case PFMT_RGB4: layout = Make({3, 1}, {1, 2}, {0, 1}, 1, false, format == PFMT_RGB4); return true;
    case PFMT_BGR4_BYTE:
    case PFMT_BGR4: layout = Make({0, 1}, {1, 2}, {3, 1}, 1, false, format == PFMT_BGR4); return true;
    // The caller's layout is left as it was.
    default: return false;
  }
}

uint32_t ReadPackedWord(const TRgbLayout& layout, const uint8_t* p) {
  // Returns the whole byte even for twoPerByte layouts, so choosing a nibble is up to the caller.
  if (layout.bytes == 1) {
    return p[0];
  }
  return layout.bigEndian ? (uint32_t{p[0]} << 8 | p[1]) : (uint32_t{p[1]} << 8 | p[0]);
}

void WritePackedWord(const TRgbLayout& layout, uint8_t* p, uint32_t word) {
  if (layout.bytes == 1) {
    p[0] = static_cast<uint8_t>(word);
  } else if (layout.bigEndian) {
    p[0] = static_cast<uint8_t>(word >> 8);
    p[1] = static_cast<uint8_t>(word);
  } else {
    p[0] = static_cast<uint8_t>(word);
    p[1] = static_cast<uint8_t>(word >> 8);
  }
}

uint8_t WidenField(uint32_t word, const TRgbField& field) {
  const uint32_t v = (word >> field.shift) & ((1u << field.bits) - 1);
  uint32_t out = 0;
  // Copies of the field are appended until at least 8 bits are filled, then the surplus low bits
  // are dropped. Five bits 10110 become 1011010110, and a shift by 2 leaves 10110101. The top
  // value thus widens to 255. The width must not be 0, or the loop would not advance.
  for (int filled = 0; filled < 8; filled += field.bits) {
    out = (out << field.bits) | v;
  }
  return static_cast<uint8_t>(out >> (((8 + field.bits - 1) / field.bits) * field.bits - 8));
}
