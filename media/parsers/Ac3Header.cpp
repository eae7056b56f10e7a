/*
 * Turns the opening bytes of an AC-3 or E-AC-3 frame into its size, rates, channel count and
 * sample count. ParseAc3Header checks the sync bytes, then lets the bsid choose the layout: up to
 * 8 goes to ParseAc3, 11 to 16 to ParseEac3, and other values are refused. A refused header leaves
 * the caller's struct as it was, because the fields are gathered in a local copy first.
 */
#include "media/parsers/Ac3Header.h"

namespace {

constexpr int kAc3Rates[3] = {48000, 44100, 32000};
// kbit/s by frame-size code / 2.
constexpr int kAc3BitRates[19] = {32,  40,  48,  56,  64,  80,  96,  112, 128, 160,
                                  192, 224, 256, 320, 384, 448, 512, 576, 640};
constexpr int kAc3Channels[8] = {2, 1, 2, 3, 3, 4, 4, 5};
constexpr int kEac3Blocks[4] = {1, 2, 3, 6};

// A/52 Table 5.18 in 16-bit words: a 1536-sample frame holds bit rate × 32 ms at 48 kHz
// and × 48 ms at 32 kHz; at 44.1 kHz the odd codes carry the one padding word.
int Ac3FrameWords(int frmsizecod, int fscod) {
  // Two neighbouring size codes share one bit rate, hence the halved index.
  const int kbps = kAc3BitRates[frmsizecod >> 1];
  switch (fscod) {
    case 0: return kbps * 2;
    // 32 kbit/s gives 69 words for code 0 and 70 for code 1.
    case 1: return kbps * 320 / 147 + (frmsizecod & 1);
    default: return kbps * 3;
  }
}

bool ParseAc3(const uint8_t* b, TAc3Header& h) {
  const int fscod = b[4] >> 6;
  const int frmsizecod = b[4] & 0x3F;
  // Code 37 halves to 18, the last entry of the bit-rate table.
  if (fscod == 3 || frmsizecod > 37) return false;
  h.acmod = b[6] >> 5;
  // The 2-bit fields after acmod: surround mode, centre and surround mix levels; 3 is reserved.
  int lfe_bit = 4;
  // These modes carry one 2-bit field before the LFE flag, which moves it from bit 4 down to bit
  // 2.
  if (h.acmod == 2 || h.acmod == 3 || h.acmod == 4 || h.acmod == 6) {
    if (((b[6] >> 3) & 3) == 3) return false;
    lfe_bit = 2;
  } else if (h.acmod == 5 || h.acmod == 7) {
    if (((b[6] >> 3) & 3) == 3 || ((b[6] >> 1) & 3) == 3) return false;
    lfe_bit = 0;
  }
  h.lfeon = (b[6] >> lfe_bit) & 1;
  h.eac3 = false;
  h.blocks = 6;
  h.bit_rate = int64_t{kAc3BitRates[frmsizecod >> 1]} * 1000;
  h.frame_size = 2 * Ac3FrameWords(frmsizecod, fscod);
  h.sample_rate = kAc3Rates[fscod];
  h.channels = kAc3Channels[h.acmod] + h.lfeon;
  h.samples = 1536;
  return true;
}

bool ParseEac3(const uint8_t* b, TAc3Header& h) {
  h.stream_type = b[2] >> 6;
  if (h.stream_type == 3) return false;
  // The 11-bit field holds words minus one, so the largest frame is 2048 words or 4096 bytes.
  h.frame_size = ((((b[2] & 7) << 8) | b[3]) + 1) * 2;
  if (h.frame_size < 8) return false;
  const int fscod = b[4] >> 6;
  const int code = (b[4] >> 4) & 3;
  if (fscod < 3) {
    h.sample_rate = kAc3Rates[fscod];
    h.blocks = kEac3Blocks[code];
  } else {
    // With fscod 3 the block-count bits choose a halved rate instead, code 0 giving 24000 Hz.
    if (code == 3) return false;
    h.sample_rate = kAc3Rates[code] / 2;
    h.blocks = 6;
  }
  h.acmod = (b[4] >> 1) & 7;
  h.lfeon = b[4] & 1;
  h.eac3 = true;
  h.channels = kAc3Channels[h.acmod] + h.lfeon;
  h.samples = h.blocks * 256;
  // 1536 bytes holding 1536 samples at 48000 Hz come to 384000 bit/s.
  h.bit_rate = int64_t{h.frame_size} * h.sample_rate * 8 / h.samples;
  return true;
}

}  // namespace

bool ParseAc3Header(const uint8_t* b, TAc3Header& header) {
  if (b[0] != 0x0B || b[1] != 0x77) return false;
  TAc3Header h;
  h.bsid = b[5] >> 3;
  bool ok = false;
  if (h.bsid <= 8)
    ok = ParseAc3(b, h);
  else if (h.bsid >= 11 && h.bsid <= 16)
    ok = ParseEac3(b, h);
  if (ok) header = h;
  return ok;
}
