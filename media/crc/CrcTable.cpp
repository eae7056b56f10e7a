/*
 * Prepares a context that computes a CRC with either four lookup tables or the processor's CRC-32C
 * instruction. InitStandardCrcTable turns a catalogue row into parameters for CrcTableInit, which
 * checks them, builds what is needed and stores the update function that CrcUpdate later calls.
 * Both bit orders share one right-shifting table loop, because normal-order entries are stored
 * byte-reversed.
 */
#include "media/crc/CrcTable.h"

#include "platform/cpu/CpuInformation.h"

#if defined(__x86_64__) || defined(__i386__)
#include <nmmintrin.h>
#define FENWIX_CRC_X86 1
#endif

namespace {

struct TStandardCrc {
  uint32_t width;
  uint64_t normal;
};

constexpr TStandardCrc kStandard[kStandardCrcCount] = {
    {1, 0x1},
    {4, 0x3},
    {5, 0x9},
    {5, 0x15},
    {5, 0x5},
    {6, 0x3},
    {7, 0x9},
    {8, 0x31},
    {8, 0xD5},
    {8, 0x1D},
    {8, 0x9B},
    {10, 0x233},
    {11, 0x385},
    {12, 0x80F},
    {15, 0x4599},
    {16, 0x8005},
    {16, 0x1021},
    {16, 0x8BB7},
    {16, 0x3D65},
    {16, 0x0589},
    {24, 0x5D6DCB},
    {24, 0x864CFB},
    {30, 0x2030B9C7},
    {32, 0x04C11DB7},
    {32, 0x1EDC6F41},
    {32, 0x741B8CD7},
    {32, 0x814141AB},
    {64, 0x1B},
    {64, 0x42F0E1EBA9EA3693},
};

constexpr uint32_t kCrc32c = 0x82F63B78;

// Mirrors the low width bits: 0x3 in 4 bits becomes 0xC.
uint64_t Reverse(uint64_t value, uint32_t width) {
  uint64_t r = 0;
  for (uint32_t i = 0; i < width; ++i, value >>= 1) r = (r << 1) | (value & 1);
  return r;
}

uint32_t LoadLE32(const uint8_t* p) {
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

uint32_t UpdateTables(const TCrcContext& ctx, const uint8_t* data, size_t length, uint32_t crc) {
  const auto& t = ctx.tables;
  for (; length >= 4; data += 4, length -= 4) {
    crc ^= LoadLE32(data);
    // The low byte is the earliest of the four and has three more behind it, so it goes through
    // t[3]; the last one uses t[0].
    crc = t[3][crc & 0xFF] ^ t[2][(crc >> 8) & 0xFF] ^ t[1][(crc >> 16) & 0xFF] ^ t[0][crc >> 24];
  }
  for (; length > 0; ++data, --length) crc = (crc >> 8) ^ t[0][(crc ^ *data) & 0xFF];
  return crc;
}

#ifdef FENWIX_CRC_X86
__attribute__((target("sse4.2"))) uint32_t UpdateCrc32c(const TCrcContext&, const uint8_t* data, size_t length,
                                                        uint32_t crc) {
  for (; length >= 4; data += 4, length -= 4) crc = _mm_crc32_u32(crc, LoadLE32(data));
  for (; length > 0; ++data, --length) crc = _mm_crc32_u8(crc, *data);
  return crc;
}
#endif

void BuildTables(TCrcContext& ctx) {
  auto& t = ctx.tables;
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c;
    if (ctx.reflected) {
      c = i;
      for (int k = 0; k < 8; ++k) c = (c >> 1) ^ ((c & 1) ? ctx.polynomial : 0);
    } else {
      // The polynomial is moved to the top of the register, so widths below 8 work with the same
      // byte steps; 0x1021 at width 16 becomes 0x10210000.
      const uint32_t poly = ctx.polynomial << (32 - ctx.width);
      c = i << 24;
      for (int k = 0; k < 8; ++k) c = (c << 1) ^ ((c & 0x80000000u) ? poly : 0);
      // Swapped so that the byte due next is the low one, as the update loop expects.
      c = __builtin_bswap32(c);
    }
    t[0][i] = c;
  }
  // t[k][j] is the register after byte j and k zero bytes.
  for (int k = 1; k < 4; ++k)
    for (uint32_t j = 0; j < 256; ++j) t[k][j] = (t[k - 1][j] >> 8) ^ t[0][t[k - 1][j] & 0xFF];
}

}  // namespace

bool CrcTableInit(TCrcContext& ctx, uint32_t width, uint32_t polynomial, bool reflected) {
  if (width < 1 || width > 32) return false;
  // Width 32 is left out because shifting a 32-bit value by 32 is undefined.
  if (width < 32 && (polynomial >> width) != 0) return false;
  if (ctx.valid && ctx.width == width && ctx.polynomial == polynomial && ctx.reflected == reflected) return true;
  ctx.valid = false;
  ctx.width = width;
  ctx.polynomial = polynomial;
  ctx.reflected = reflected;
#ifdef FENWIX_CRC_X86
  // The instruction works on the reflected register without inverting it, so callers see the same
  // values as with tables.
  if (width == 32 && reflected && polynomial == kCrc32c && (CpuInformation().instruction_sets & CPU_SSE42)) {
    ctx.update = UpdateCrc32c;
    ctx.valid = true;
    return true;
  }
#endif
  BuildTables(ctx);
  ctx.update = UpdateTables;
  ctx.valid = true;
  return true;
}

bool InitStandardCrcTable(TCrcContext& ctx, int row, bool reflected) {
  if (row < 0 || row >= kStandardCrcCount || kStandard[row].width > 32) return false;
  const TStandardCrc& s = kStandard[row];
  const uint64_t poly = reflected ? Reverse(s.normal, s.width) : s.normal;
  return CrcTableInit(ctx, s.width, static_cast<uint32_t>(poly), reflected);
}
