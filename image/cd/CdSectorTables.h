#pragma once
// Constant tables of the sector encoder, built at compile time (ECMA-130 14 and
// Annexes A and B). Shared by the kernel variants; not part of the public interface.

#include <array>
#include <cstddef>
#include <cstdint>

namespace fenwix::image::cdtables {

// EDC polynomial (x^16 + x^15 + x^2 + 1)(x^16 + x^2 + x + 1), bit-reversed because the
// EDC is computed least significant bit first.
constexpr std::uint32_t EdcPolynomialReflected() {
  std::uint64_t product = 0;
  constexpr std::uint64_t a = 0x18005, b = 0x10007;
  for (int bit = 0; bit < 17; ++bit)
    if (b & (std::uint64_t{1} << bit)) product ^= a << bit;
  std::uint32_t reflected = 0;
  for (int bit = 0; bit < 32; ++bit)
    if (product & (std::uint64_t{1} << bit)) reflected |= 1u << (31 - bit);
  return reflected;
}

// Slicing tables: row 0 is the byte-wise table, row k advances k more zero bytes.
constexpr std::array<std::array<std::uint32_t, 256>, 8> MakeEdcTables() {
  std::array<std::array<std::uint32_t, 256>, 8> t{};
  const std::uint32_t poly = EdcPolynomialReflected();
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t r = i;
    for (int k = 0; k < 8; ++k) r = (r >> 1) ^ ((r & 1) ? poly : 0);
    t[0][i] = r;
  }
  for (std::size_t k = 1; k < 8; ++k)
    for (std::size_t i = 0; i < 256; ++i) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
  return t;
}
inline constexpr auto kEdc = MakeEdcTables();

// GF(2^8) with x^8 + x^4 + x^3 + x^2 + 1; alpha = 2.
inline constexpr unsigned kGfPolynomial = 0x11D;

constexpr std::uint8_t GfTimesAlpha(std::uint8_t x) {
  return static_cast<std::uint8_t>((x << 1) ^ ((x & 0x80) ? (kGfPolynomial & 0xFF) : 0));
}

constexpr std::uint8_t GfMultiply(std::uint8_t a, std::uint8_t b) {
  std::uint8_t r = 0;
  while (b) {
    if (b & 1) r ^= a;
    a = GfTimesAlpha(a);
    b >>= 1;
  }
  return r;
}

constexpr std::uint8_t GfInverse(std::uint8_t a) {
  for (unsigned x = 1; x < 256; ++x)
    if (GfMultiply(a, static_cast<std::uint8_t>(x)) == 1) return static_cast<std::uint8_t>(x);
  return 0;
}

struct TParityTables {
  std::array<std::uint8_t, 256> TimesAlpha;
  // With acc = sum d[i] alpha^(n-3-i) (Horner over the data bytes) and d0 = sum d[i], the
  // two check bytes of a code word whose check rows are (1 ... 1) and (alpha^(n-1) ... 1)
  // are a = FromAcc[acc] ^ FromSum[d0] and b = d0 ^ a.
  std::array<std::uint8_t, 256> FromAcc;
  std::array<std::uint8_t, 256> FromSum;
};

constexpr TParityTables MakeParityTables() {
  TParityTables t{};
  const std::uint8_t alpha2 = GfTimesAlpha(2);
  const std::uint8_t inv = GfInverse(3);  // 1 / (alpha + 1)
  for (unsigned x = 0; x < 256; ++x) {
    const auto v = static_cast<std::uint8_t>(x);
    t.TimesAlpha[x] = GfTimesAlpha(v);
    t.FromAcc[x] = GfMultiply(GfMultiply(v, alpha2), inv);
    t.FromSum[x] = GfMultiply(v, inv);
  }
  return t;
}
inline constexpr TParityTables kParity = MakeParityTables();

// The scrambler sequence over the whole sector: the sync positions are zero, bytes 12 on
// come from the 15-bit register x^15 + x + 1 preset to 1, least significant bit first.
constexpr std::array<std::uint8_t, 2352> MakeScrambler() {
  std::array<std::uint8_t, 2352> t{};
  unsigned reg = 1;
  for (std::size_t i = 12; i < t.size(); ++i) {
    std::uint8_t byte = 0;
    for (int bit = 0; bit < 8; ++bit) {
      byte |= static_cast<std::uint8_t>((reg & 1) << bit);
      const unsigned feedback = (reg ^ (reg >> 1)) & 1;
      reg = (reg >> 1) | (feedback << 14);
    }
    t[i] = byte;
  }
  return t;
}
inline constexpr auto kScrambler = MakeScrambler();

// Geometry of the product code over the 1170 words from sector byte 12.
inline constexpr std::size_t kParityBase = 12;
inline constexpr std::size_t kPRowBytes = 86;  // 43 words, both planes
inline constexpr std::size_t kPDataRows = 24;
inline constexpr std::size_t kPArea = 2076;
inline constexpr std::size_t kQDiagonalBytes = 52;  // 26 diagonals, both planes
inline constexpr std::size_t kQDataLength = 43;
inline constexpr std::size_t kQRows = 26;
inline constexpr std::size_t kQArea = 2248;

// Byte offset from sector byte 12 of word k of every Q diagonal j: row (k + j) mod 26 of
// column k.
constexpr std::array<std::array<std::uint16_t, kQRows>, kQDataLength> MakeQOffsets() {
  std::array<std::array<std::uint16_t, kQRows>, kQDataLength> t{};
  for (std::size_t k = 0; k < kQDataLength; ++k)
    for (std::size_t j = 0; j < kQRows; ++j)
      t[k][j] = static_cast<std::uint16_t>(((k + j) % kQRows) * kPRowBytes + 2 * k);
  return t;
}
inline constexpr auto kQOffsets = MakeQOffsets();

// The EDC eight bytes a step through the slicing tables (scalar code: the CRC's
// dependency chain leaves nothing for plain vector instructions to share).
inline std::uint32_t EdcSliced(const std::uint8_t* data, std::size_t n) {
  std::uint32_t edc = 0;
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const std::uint32_t lo = edc ^ (std::uint32_t{data[i]} | std::uint32_t{data[i + 1]} << 8 |
                                    std::uint32_t{data[i + 2]} << 16 | std::uint32_t{data[i + 3]} << 24);
    edc = kEdc[7][lo & 0xFF] ^ kEdc[6][(lo >> 8) & 0xFF] ^ kEdc[5][(lo >> 16) & 0xFF] ^ kEdc[4][lo >> 24] ^
          kEdc[3][data[i + 4]] ^ kEdc[2][data[i + 5]] ^ kEdc[1][data[i + 6]] ^ kEdc[0][data[i + 7]];
  }
  for (; i < n; ++i) edc = (edc >> 8) ^ kEdc[0][(edc ^ data[i]) & 0xFF];
  return edc;
}

}  // namespace fenwix::image::cdtables
