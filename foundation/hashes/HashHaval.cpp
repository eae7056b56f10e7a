#include "foundation/hashes/HashHaval.h"

#include <bit>
#include <cstring>
#include <utility>

namespace {

constexpr int kPasses = 5;
constexpr int kVersion = 1;

constexpr std::array<uint32_t, 8> kHavalInit = {0x243F6A88, 0x85A308D3, 0x13198A2E, 0x03707344,
                                                0xA4093822, 0x299F31D0, 0x082EFA98, 0xEC4E6C89};

// Word order of each pass.
constexpr uint8_t kOrder[5][32] = {
    {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
     16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31},
    {5,  14, 26, 18, 11, 28, 7,  16, 0,  23, 20, 22, 1, 10, 4,  8,
     30, 3,  21, 9,  17, 24, 29, 6,  19, 12, 15, 13, 2, 25, 31, 27},
    {19, 9,  4, 20, 28, 17, 8,  22, 29, 14, 25, 12, 24, 30, 16, 26,
     31, 15, 7, 3,  1,  0,  18, 27, 13, 6,  21, 10, 23, 11, 5,  2},
    {24, 4,  0,  14, 2, 7,  28, 23, 26, 6,  30, 20, 18, 25, 19, 3,
     22, 11, 31, 21, 8, 27, 12, 9,  1,  29, 5,  15, 17, 10, 16, 13},
    {27, 3, 21, 26, 17, 11, 20, 29, 19, 0,  12, 7,  13, 8, 31, 10,
     5,  9, 14, 30, 18, 6,  28, 24, 2,  23, 16, 22, 4,  1, 25, 15},
};

// Step constants: the fraction of pi, continued after the initial values. Pass 1 adds none.
constexpr uint32_t kConst[5][32] = {
    {},
    {0x452821E6, 0x38D01377, 0xBE5466CF, 0x34E90C6C, 0xC0AC29B7, 0xC97C50DD, 0x3F84D5B5, 0xB5470917,
     0x9216D5D9, 0x8979FB1B, 0xD1310BA6, 0x98DFB5AC, 0x2FFD72DB, 0xD01ADFB7, 0xB8E1AFED, 0x6A267E96,
     0xBA7C9045, 0xF12C7F99, 0x24A19947, 0xB3916CF7, 0x0801F2E2, 0x858EFC16, 0x636920D8, 0x71574E69,
     0xA458FEA3, 0xF4933D7E, 0x0D95748F, 0x728EB658, 0x718BCD58, 0x82154AEE, 0x7B54A41D, 0xC25A59B5},
    {0x9C30D539, 0x2AF26013, 0xC5D1B023, 0x286085F0, 0xCA417918, 0xB8DB38EF, 0x8E79DCB0, 0x603A180E,
     0x6C9E0E8B, 0xB01E8A3E, 0xD71577C1, 0xBD314B27, 0x78AF2FDA, 0x55605C60, 0xE65525F3, 0xAA55AB94,
     0x57489862, 0x63E81440, 0x55CA396A, 0x2AAB10B6, 0xB4CC5C34, 0x1141E8CE, 0xA15486AF, 0x7C72E993,
     0xB3EE1411, 0x636FBC2A, 0x2BA9C55D, 0x741831F6, 0xCE5C3E16, 0x9B87931E, 0xAFD6BA33, 0x6C24CF5C},
    {0x7A325381, 0x28958677, 0x3B8F4898, 0x6B4BB9AF, 0xC4BFE81B, 0x66282193, 0x61D809CC, 0xFB21A991,
     0x487CAC60, 0x5DEC8032, 0xEF845D5D, 0xE98575B1, 0xDC262302, 0xEB651B88, 0x23893E81, 0xD396ACC5,
     0x0F6D6FF3, 0x83F44239, 0x2E0B4482, 0xA4842004, 0x69C8F04A, 0x9E1F9B5E, 0x21C66842, 0xF6E96C9A,
     0x670C9C61, 0xABD388F0, 0x6A51A0D2, 0xD8542F68, 0x960FA728, 0xAB5133A3, 0x6EEF0B6C, 0x137A3BE4},
    {0xBA3BF050, 0x7EFB2A98, 0xA1F1651D, 0x39AF0176, 0x66CA593E, 0x82430E88, 0x8CEE8619, 0x456F9FB4,
     0x7D84A5C3, 0x3B8B5EBE, 0xE06F75D8, 0x85C12073, 0x401A449F, 0x56C16AA6, 0x4ED3AA62, 0x363F7706,
     0x1BFEDF72, 0x429B023D, 0x37D0D724, 0xD00A1248, 0xDB0FEAD3, 0x49F1C09B, 0x075372C9, 0x80991B7B,
     0x25D479D8, 0xF6E8DEF7, 0xE3FE501A, 0xB6794C3B, 0x976CE0BD, 0x04C006BA, 0xC1A94FB6, 0x409F60C4},
};

// The five Boolean functions, arguments named x6..x0 as the authors write them.
inline uint32_t F1(uint32_t x6, uint32_t x5, uint32_t x4, uint32_t x3, uint32_t x2, uint32_t x1, uint32_t x0) {
  return (x1 & (x0 ^ x4)) ^ (x2 & x5) ^ (x3 & x6) ^ x0;
}
inline uint32_t F2(uint32_t x6, uint32_t x5, uint32_t x4, uint32_t x3, uint32_t x2, uint32_t x1, uint32_t x0) {
  return (x2 & ((x1 & ~x3) ^ (x4 & x5) ^ x6 ^ x0)) ^ (x4 & (x1 ^ x5)) ^ (x3 & x5) ^ x0;
}
inline uint32_t F3(uint32_t x6, uint32_t x5, uint32_t x4, uint32_t x3, uint32_t x2, uint32_t x1, uint32_t x0) {
  return (x3 & ((x1 & x2) ^ x6 ^ x0)) ^ (x1 & x4) ^ (x2 & x5) ^ x0;
}
inline uint32_t F4(uint32_t x6, uint32_t x5, uint32_t x4, uint32_t x3, uint32_t x2, uint32_t x1, uint32_t x0) {
  return (x4 & ((x5 & ~x2) ^ (x3 & ~x6) ^ x1 ^ x6 ^ x0)) ^ (x3 & ((x1 & x2) ^ x5 ^ x6)) ^ (x2 & x6) ^ x0;
}
inline uint32_t F5(uint32_t x6, uint32_t x5, uint32_t x4, uint32_t x3, uint32_t x2, uint32_t x1, uint32_t x0) {
  return (x0 & ((x1 & x2 & x3) ^ ~x5)) ^ (x1 & x4) ^ (x2 & x5) ^ (x3 & x6);
}

// Each pass's function under the 5-pass input permutation.
template <int Pass>
inline uint32_t Phi(uint32_t x6, uint32_t x5, uint32_t x4, uint32_t x3, uint32_t x2, uint32_t x1, uint32_t x0) {
  if constexpr (Pass == 0)
    return F1(x3, x4, x1, x0, x5, x2, x6);
  else if constexpr (Pass == 1)
    return F2(x6, x2, x1, x0, x3, x4, x5);
  else if constexpr (Pass == 2)
    return F3(x2, x6, x0, x4, x3, x1, x5);
  else if constexpr (Pass == 3)
    return F4(x1, x5, x3, x2, x0, x4, x6);
  else
    return F5(x2, x5, x0, x6, x4, x3, x1);
}

// Step I of the 160: the word that plays x_k sits at index (k - I) mod 8.
template <int I>
inline void Step(uint32_t (&t)[8], const uint32_t (&w)[32]) {
  constexpr int pass = I / 32, i = I % 32;
  constexpr auto at = [](int k) { return ((k - i) % 8 + 8) % 8; };
  const uint32_t f = Phi<pass>(t[at(6)], t[at(5)], t[at(4)], t[at(3)], t[at(2)], t[at(1)], t[at(0)]);
  t[at(7)] = std::rotr(f, 7) + std::rotr(t[at(7)], 11) + w[kOrder[pass][i]] + kConst[pass][i];
}

template <std::size_t... I>
inline void Steps(uint32_t (&t)[8], const uint32_t (&w)[32], std::index_sequence<I...>) {
  (Step<I>(t, w), ...);
}

}  // namespace

THash_haval::THash_haval() : TBlockHash(HID_HAVAL, 256, "Haval", kHavalInit) { Init(); }

void THash_haval::SetHashSize(int bits) {
  if (bits <= 128)
    fHashSize = 128;
  else if (bits <= 160)
    fHashSize = 160;
  else if (bits <= 192)
    fHashSize = 192;
  else if (bits <= 224)
    fHashSize = 224;
  else
    fHashSize = 256;
}

void THash_haval::Compress(const uint8_t* block) {
  uint32_t w[32];
  for (int i = 0; i < 32; ++i) w[i] = LoadLE32(block + std::ptrdiff_t{4} * i);
  uint32_t t[8];
  std::memcpy(t, fChain.data(), sizeof t);
  Steps(t, w, std::make_index_sequence<std::size_t{32} * kPasses>{});
  for (int i = 0; i < 8; ++i) fChain[i] += t[i];
}

// Folds the eight chaining words into HashSize / 32 output words.
void THash_haval::Fold() {
  uint32_t* f = fChain.data();
  switch (fHashSize) {
    case 128:
      f[0] += std::rotr((f[7] & 0x000000FF) | (f[6] & 0xFF000000) | (f[5] & 0x00FF0000) | (f[4] & 0x0000FF00), 8);
      f[1] += std::rotr((f[7] & 0x0000FF00) | (f[6] & 0x000000FF) | (f[5] & 0xFF000000) | (f[4] & 0x00FF0000), 16);
      f[2] += std::rotr((f[7] & 0x00FF0000) | (f[6] & 0x0000FF00) | (f[5] & 0x000000FF) | (f[4] & 0xFF000000), 24);
      f[3] += (f[7] & 0xFF000000) | (f[6] & 0x00FF0000) | (f[5] & 0x0000FF00) | (f[4] & 0x000000FF);
      break;
    case 160:
      f[0] += std::rotr((f[7] & 0x3F) | (f[6] & (0x7Fu << 25)) | (f[5] & (0x3Fu << 19)), 19);
      f[1] += std::rotr((f[7] & (0x3Fu << 6)) | (f[6] & 0x3F) | (f[5] & (0x7Fu << 25)), 25);
      f[2] += (f[7] & (0x7Fu << 12)) | (f[6] & (0x3Fu << 6)) | (f[5] & 0x3F);
      f[3] += ((f[7] & (0x3Fu << 19)) | (f[6] & (0x7Fu << 12)) | (f[5] & (0x3Fu << 6))) >> 6;
      f[4] += ((f[7] & (0x7Fu << 25)) | (f[6] & (0x3Fu << 19)) | (f[5] & (0x7Fu << 12))) >> 12;
      break;
    case 192:
      f[0] += std::rotr((f[7] & 0x1F) | (f[6] & (0x3Fu << 26)), 26);
      f[1] += (f[7] & (0x1Fu << 5)) | (f[6] & 0x1F);
      f[2] += ((f[7] & (0x3Fu << 10)) | (f[6] & (0x1Fu << 5))) >> 5;
      f[3] += ((f[7] & (0x1Fu << 16)) | (f[6] & (0x3Fu << 10))) >> 10;
      f[4] += ((f[7] & (0x1Fu << 21)) | (f[6] & (0x1Fu << 16))) >> 16;
      f[5] += ((f[7] & (0x3Fu << 26)) | (f[6] & (0x1Fu << 21))) >> 21;
      break;
    case 224:
      f[0] += (f[7] >> 27) & 0x1F;
      f[1] += (f[7] >> 22) & 0x1F;
      f[2] += (f[7] >> 18) & 0x0F;
      f[3] += (f[7] >> 13) & 0x1F;
      f[4] += (f[7] >> 9) & 0x0F;
      f[5] += (f[7] >> 4) & 0x1F;
      f[6] += f[7] & 0x0F;
      break;
    default: break;
  }
}

void THash_haval::Final(std::span<uint8_t> Digest) {
  const std::size_t words = DigestWords(Digest);
  // The tail: version, passes and output size in two bytes, then the bit count.
  uint8_t tail[10];
  tail[0] = static_cast<uint8_t>(((fHashSize & 0x3) << 6) | ((kPasses & 0x7) << 3) | (kVersion & 0x7));
  tail[1] = static_cast<uint8_t>((fHashSize >> 2) & 0xFF);
  StoreLE32(tail + 2, static_cast<uint32_t>(fLength));
  StoreLE32(tail + 6, static_cast<uint32_t>(fLength >> 32));
  // Pad with 0x01 then zeros to 118 mod 128.
  static constexpr uint8_t kPadding[128] = {0x01};
  const std::size_t pad = fIndex < 118 ? 118 - fIndex : 246 - fIndex;
  Update(kPadding, pad);
  Update(tail, sizeof tail);
  Fold();
  WriteDigest(Digest, words);
}
