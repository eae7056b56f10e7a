/*
 * Recognises a DTS core frame or extension substream by its four sync bytes and extracts the
 * stream parameters. ParseDtsHeader maps the sync to a packing, then runs ParseSubstream, or
 * ParseCore after Normalised has rewritten the bytes as a 16-bit big-endian stream. The result is
 * copied to the caller after every check has passed, so a refusal changes nothing.
 */
#include "media/parsers/DtsHeader.h"

#include <array>

#include "media/crc/BitReader.h"

namespace {

// Indexed by amode together with kDtsLayouts; each mask there has as many bits set as the channel
// count here, and the two must stay in step.
constexpr int kDtsChannels[16] = {1, 2, 2, 2, 2, 3, 3, 4, 4, 5, 6, 6, 6, 7, 8, 8};
constexpr uint64_t kDtsLayouts[16] = {0x4,   0x3,   0x3,   0x3,   0x3,   0x7,   0x103, 0x107,
                                      0x603, 0x607, 0x6C3, 0x837, 0x137, 0x6C7, 0x6F3, 0xEC7};
constexpr int kDtsSampleRates[16] = {0, 8000, 16000, 32000, 0, 0, 11025, 22050, 44100, 0, 0, 12000, 24000, 48000, 0, 0};
constexpr int kDtsBitRates[32] = {32000,   56000,   64000,   96000,   112000,  128000,  192000,  224000,
                                  256000,  320000,  384000,  448000,  512000,  576000,  640000,  768000,
                                  960000,  1024000, 1152000, 1280000, 1344000, 1408000, 1411200, 1472000,
                                  1536000, 1920000, 2048000, 3072000, 3840000, 0,       0,       0};
constexpr uint64_t kLowFrequency = 0x8;

// The first four values are one sync word in different storage. Cut into 14-bit words, 0x7FFE8001
// becomes 0x1FFF and 0x2800, and the second is stored sign-extended as 0xE800.
bool Packing(uint32_t sync, EDtsPacking& packing) {
  switch (sync) {
    case 0x7FFE8001: packing = EDtsPacking::Be16; return true;
    case 0xFE7F0180: packing = EDtsPacking::Le16; return true;
    case 0x1FFFE800: packing = EDtsPacking::Be14; return true;
    case 0xFF1F00E8: packing = EDtsPacking::Le14; return true;
    case 0x64582025: packing = EDtsPacking::Substream; return true;
    default: return false;
  }
}

// The header bytes as a 16-bit big-endian stream would hold them.
std::array<uint8_t, 16> Normalised(const uint8_t* p, EDtsPacking packing) {
  std::array<uint8_t, 16> out{};
  if (packing == EDtsPacking::Be16 || packing == EDtsPacking::Le16) {
    const int swap = packing == EDtsPacking::Le16 ? 1 : 0;
    // XOR with 1 swaps the bytes of each pair, so out[0] comes from p[1] and out[1] from p[0].
    for (int i = 0; i < 16; ++i) out[i] = p[i ^ swap];
    return out;
  }
  // Nine words of 14 bits: 126 bits, the whole header with its CRC.
  uint64_t acc = 0;
  int bits = 0, at = 0;
  for (ptrdiff_t w = 0; w < 9; ++w) {
    const uint8_t hi = packing == EDtsPacking::Be14 ? p[2 * w] : p[2 * w + 1];
    const uint8_t lo = packing == EDtsPacking::Be14 ? p[2 * w + 1] : p[2 * w];
    // The mask drops the two sign-extension bits. Older bits may shift out of the top of acc, but
    // they have been written out by then.
    acc = (acc << 14) | (((hi << 8) | lo) & 0x3FFF);
    bits += 14;
    // The 126 bits fill 15 bytes and the last stays zero. That is enough: with a CRC, ParseCore
    // reads 88 bits after the 32-bit sync and ends exactly at byte 15.
    while (bits >= 8 && at < 16) {
      bits -= 8;
      out[at++] = static_cast<uint8_t>(acc >> bits);
    }
  }
  return out;
}

bool ParseSubstream(const uint8_t* p, TDtsHeader& h) {
  TBitReader bits(p + 4, 64);  // eight bytes
  bits.SkipBits(8 + 2);        // user data, substream index
  // This flag sets the width of both size fields: 12 and 20 bits when set, 8 and 16 when clear.
  // Each field stores its size minus one.
  const bool wide = bits.GetBit() != 0;
  const int header_size = static_cast<int>(bits.GetBits(wide ? 12 : 8)) + 1;
  h.frame_size = static_cast<int>(bits.GetBits(wide ? 20 : 16)) + 1;
  return h.frame_size >= header_size;
}

bool ParseCore(const uint8_t* p, TDtsHeader& h) {
  const std::array<uint8_t, 16> n = Normalised(p, h.packing);
  TBitReader bits(n.data() + 4, 96);          // twelve bytes
  if (bits.GetBits(6) != 0x3F) return false;  // a normal frame, no deficit samples
  h.crc_present = bits.GetBit() != 0;
  const int blocks = static_cast<int>(bits.GetBits(7)) + 1;
  const int fsize = static_cast<int>(bits.GetBits(14)) + 1;
  const bool narrow = h.packing == EDtsPacking::Be14 || h.packing == EDtsPacking::Le14;
  // The size field counts bytes of the 16-bit form, and 14 of those occupy 16 in the 14-bit
  // packings: 1008 becomes 1152.
  h.frame_size = narrow ? fsize * 16 / 14 : fsize;
  const uint32_t amode = bits.GetBits(6);
  // The tables hold sixteen arrangements, so a larger amode has no entry.
  if (amode > 15) return false;
  h.channels = kDtsChannels[amode];
  h.channel_layout = kDtsLayouts[amode];
  h.sample_rate = kDtsSampleRates[bits.GetBits(4)];
  h.bit_rate = kDtsBitRates[bits.GetBits(5)];
  bits.SkipBits(10);
  const uint32_t lff = bits.GetBits(2);
  // Values 1 and 2 add an LFE channel to both count and mask; 0 and 3 add none.
  if (lff == 1 || lff == 2) {
    ++h.channels;
    h.channel_layout |= kLowFrequency;
  }
  bits.SkipBits(1);
  // The CRC field exists only when flagged; skipping it wrongly would shift every field read after
  // it.
  if (h.crc_present) bits.SkipBits(16);
  bits.SkipBits(1);
  h.version = static_cast<int>(bits.GetBits(4));
  bits.SkipBits(2);
  const uint32_t pcmr = bits.GetBits(3);
  h.bits_per_sample = pcmr < 2 ? 16 : pcmr < 4 ? 20 : 24;
  bits.SkipBits(2);
  const int dialnorm = static_cast<int>(bits.GetBits(4));
  // Version 6 covers 0 to -15 and version 7 carries on from -16 to -31; other versions report 0.
  h.dialog_normalisation = h.version == 6 ? -dialnorm : h.version == 7 ? -dialnorm - 16 : 0;
  // Each block is 32 samples per channel, so 16 blocks make 512.
  h.samples = blocks * 32;
  return true;
}

}  // namespace

bool ParseDtsHeader(const uint8_t* p, size_t size, TDtsHeader& header) {
  if (size < kDtsHeaderBytes) return false;
  TDtsHeader h;
  const uint32_t sync = uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
  if (!Packing(sync, h.packing)) return false;
  // A frame holds at least its own header; a shorter one would be found again inside
  // the bytes it was found in, and the search would stand still.
  const bool ok = (h.packing == EDtsPacking::Substream ? ParseSubstream(p, h) : ParseCore(p, h)) &&
                  h.frame_size >= static_cast<int>(kDtsHeaderBytes);
  if (ok) header = h;
  return ok;
}
