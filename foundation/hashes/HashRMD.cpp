/*
 * Computes RIPEMD-128 and RIPEMD-160 digests from 64-byte blocks. The base class hands full blocks
 * to Compress, which loads sixteen little-endian words, runs a left and a right line of steps from
 * the same chaining value and adds both results back crosswise. Final pads the rest of the
 * message, compresses once or twice more and writes the digest. fHashSize selects the variant at
 * each Compress call, so it must be settled before the first byte is fed and stay unchanged until
 * Final.
 */
#include "foundation/hashes/HashRMD.h"

#include <bit>
#include <cstring>
#include <utility>

namespace {

// Message word selection and rotation amounts of the left and right lines.
constexpr uint8_t kR[80] = {0,  1, 2,  3, 4,  5,  6, 7,  8, 9,  10, 11, 12, 13, 14, 15, 7,  4,  13, 1,
                            10, 6, 15, 3, 12, 0,  9, 5,  2, 14, 11, 8,  3,  10, 14, 4,  9,  15, 8,  1,
                            2,  7, 0,  6, 13, 11, 5, 12, 1, 9,  11, 10, 0,  8,  12, 4,  13, 3,  7,  15,
                            14, 5, 6,  2, 4,  0,  5, 9,  7, 12, 2,  10, 14, 1,  3,  8,  11, 6,  15, 13};
// The 128-bit variant uses only the first 64 entries of this table and of the other three, since
// it runs four rounds instead of five.
constexpr uint8_t kRp[80] = {5,  14, 7,  0,  9,  2,  11, 4,  13, 6, 15, 8, 1,  10, 3,  12, 6, 11, 3, 7,
                             0,  13, 5,  10, 14, 15, 8,  12, 4,  9, 1,  2, 15, 5,  1,  3,  7, 14, 6, 9,
                             11, 8,  12, 2,  10, 0,  4,  13, 8,  6, 4,  1, 3,  11, 15, 0,  5, 12, 2, 13,
                             9,  7,  10, 14, 12, 15, 10, 4,  1,  5, 8,  7, 6,  2,  13, 14, 0, 3,  9, 11};
constexpr uint8_t kS[80] = {11, 14, 15, 12, 5, 8,  7,  9,  11, 13, 14, 15, 6,  7,  9,  8,  7,  6,  8,  13,
                            11, 9,  7,  15, 7, 12, 15, 9,  11, 7,  13, 12, 11, 13, 6,  7,  14, 9,  13, 15,
                            14, 8,  13, 6,  5, 12, 7,  5,  11, 12, 14, 15, 14, 15, 9,  8,  9,  14, 5,  6,
                            8,  6,  5,  12, 9, 15, 5,  11, 6,  8,  13, 12, 5,  12, 13, 14, 11, 8,  5,  6};
constexpr uint8_t kSp[80] = {8,  9,  9,  11, 13, 15, 15, 5, 7,  7,  8,  11, 14, 14, 12, 6,  9,  13, 15, 7,
                             12, 8,  9,  11, 7,  7,  12, 7, 6,  15, 13, 11, 9,  7,  15, 11, 8,  6,  6,  14,
                             12, 13, 5,  14, 13, 13, 7,  5, 15, 5,  8,  11, 14, 14, 6,  14, 6,  9,  12, 9,
                             12, 5,  15, 8,  8,  5,  12, 9, 12, 5,  14, 6,  8,  13, 6,  5,  15, 13, 11, 11};
constexpr uint32_t kK[5] = {0x00000000, 0x5A827999, 0x6ED9EBA1, 0x8F1BBCDC, 0xA953FD4E};
constexpr uint32_t kKp160[5] = {0x50A28BE6, 0x5C4DD124, 0x6D703EF3, 0x7A6D76E9, 0x00000000};
// A separate table is needed because the last right round adds zero in both variants: that is
// round 4 with 160 bits but round 3 with 128.
constexpr uint32_t kKp128[4] = {0x50A28BE6, 0x5C4DD124, 0x6D703EF3, 0x00000000};
constexpr std::array<uint32_t, 5> kRipeMdInit = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};

// The function number is a template argument, so the choice is made at compile time and costs
// nothing per step.
template <int Fn>
inline uint32_t F(uint32_t x, uint32_t y, uint32_t z) {
  if constexpr (Fn == 0)
    return x ^ y ^ z;
  else if constexpr (Fn == 1)
    return (x & y) | (~x & z);
  else if constexpr (Fn == 2)
    return (x | ~y) ^ z;
  else if constexpr (Fn == 3)
    return (x & z) | (y & ~z);
  else
    return x ^ (y | ~z);
}

// The roles A..E move one word down per step, so each step names its words by
// index instead of shuffling five variables; with the steps unrolled the
// compiler keeps them in registers.
template <int J, bool Right>
inline void Step160(uint32_t (&v)[5], const uint32_t (&x)[16]) {
  constexpr int round = J / 16;
  // The right line takes the functions in reverse order: step 16 is in round 1, so the left line
  // uses function 1 and the right line function 3.
  constexpr int fn = Right ? 4 - round : round;
  constexpr uint32_t k = Right ? kKp160[round] : kK[round];
  constexpr int r = Right ? kRp[J] : kR[J];
  constexpr int s = Right ? kSp[J] : kS[J];
  // Step 0 gives a..e = 0,1,2,3,4 and step 1 gives 4,0,1,2,3. After 80 steps, a multiple of 5,
  // each role is back at its own index, which Compress relies on when it adds the lines up.
  constexpr int a = (5 - J % 5) % 5, b = (a + 1) % 5, c = (a + 2) % 5, d = (a + 3) % 5, e = (a + 4) % 5;
  v[a] = std::rotl(v[a] + F<fn>(v[b], v[c], v[d]) + x[r] + k, s) + v[e];
  // This must follow the update of v[a], which reads v[c] before its rotation.
  v[c] = std::rotl(v[c], 10);
}

template <int J, bool Right>
inline void Step128(uint32_t (&v)[4], const uint32_t (&x)[16]) {
  constexpr int round = J / 16;
  constexpr int fn = Right ? 3 - round : round;
  constexpr uint32_t k = Right ? kKp128[round] : kK[round];
  constexpr int r = Right ? kRp[J] : kR[J];
  constexpr int s = Right ? kSp[J] : kS[J];
  // Same scheme with four words: step 1 gives a..d = 3,0,1,2, and 64 steps bring the roles back to
  // their start.
  constexpr int a = (4 - J % 4) % 4, b = (a + 1) % 4, c = (a + 2) % 4, d = (a + 3) % 4;
  v[a] = std::rotl(v[a] + F<fn>(v[b], v[c], v[d]) + x[r] + k, s);
}

// The comma fold expands to the steps in ascending J. That order is essential within a line; the
// two lines share no state, so interleaving them changes nothing.
template <std::size_t... J>
inline void Lines160(uint32_t (&l)[5], uint32_t (&r)[5], const uint32_t (&x)[16], std::index_sequence<J...>) {
  ((Step160<J, false>(l, x), Step160<J, true>(r, x)), ...);
}

template <std::size_t... J>
inline void Lines128(uint32_t (&l)[4], uint32_t (&r)[4], const uint32_t (&x)[16], std::index_sequence<J...>) {
  ((Step128<J, false>(l, x), Step128<J, true>(r, x)), ...);
}

}  // namespace

THash_RMD::THash_RMD() : TBlockHash(HID_RIPEMD, 160, "RipeMD", kRipeMdInit) { Init(); }

// Only stores the size. The chaining words stay as they are, so a change between two blocks would
// continue the message with the other variant.
void THash_RMD::SetHashSize(int bits) { fHashSize = bits <= 128 ? 128 : 160; }

void THash_RMD::Compress(const uint8_t* block) {
  uint32_t x[16];
  for (int i = 0; i < 16; ++i) x[i] = LoadLE32(block + std::ptrdiff_t{4} * i);
  if (fHashSize == 128) {
    uint32_t l[4] = {fChain[0], fChain[1], fChain[2], fChain[3]};
    uint32_t r[4] = {fChain[0], fChain[1], fChain[2], fChain[3]};
    Lines128(l, r, x, std::make_index_sequence<64>{});
    // The sum for word 0 is held back in t because the old fChain[0] is still needed for the last
    // word.
    const uint32_t t = fChain[1] + l[2] + r[3];
    fChain[1] = fChain[2] + l[3] + r[0];
    fChain[2] = fChain[3] + l[0] + r[1];
    fChain[3] = fChain[0] + l[1] + r[2];
    fChain[0] = t;
  } else {
    uint32_t l[5] = {fChain[0], fChain[1], fChain[2], fChain[3], fChain[4]};
    uint32_t r[5] = {fChain[0], fChain[1], fChain[2], fChain[3], fChain[4]};
    Lines160(l, r, x, std::make_index_sequence<80>{});
    const uint32_t t = fChain[1] + l[2] + r[3];
    fChain[1] = fChain[2] + l[3] + r[4];
    fChain[2] = fChain[3] + l[4] + r[0];
    fChain[3] = fChain[4] + l[0] + r[1];
    fChain[4] = fChain[0] + l[1] + r[2];
    fChain[0] = t;
  }
}

void THash_RMD::Final(std::span<uint8_t> Digest) {
  const std::size_t words = DigestWords(Digest);
  const uint64_t length = fLength;
  // Relies on at least one free byte in the buffer. The marker is added even to an empty message.
  fBuffer[fIndex++] = 0x80;
  // The last 8 bytes are kept for the length. With 55 bytes pending the index is now 56 and one
  // block is enough; with 56 it is 57, so this block is zero-filled and compressed, and the length
  // goes into another.
  if (fIndex > 56) {
    std::fill(fBuffer.begin() + static_cast<std::ptrdiff_t>(fIndex), fBuffer.end(), uint8_t{0});
    Compress(fBuffer.data());
    fIndex = 0;
  }
  std::fill(fBuffer.begin() + static_cast<std::ptrdiff_t>(fIndex), fBuffer.begin() + 56, uint8_t{0});
  // The length is stored low word first, in the same byte order in which Compress loads its words.
  StoreLE32(fBuffer.data() + 56, static_cast<uint32_t>(length));
  StoreLE32(fBuffer.data() + 60, static_cast<uint32_t>(length >> 32));
  Compress(fBuffer.data());
  WriteDigest(Digest, words);
}
