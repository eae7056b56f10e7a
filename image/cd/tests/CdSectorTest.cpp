// Raw sectors checked from the decoder's side: an EDC computed bit by bit and the
// syndromes of every P and Q code word, with the code words laid out as ECMA-130
// Annex A gives them (P: column c, rows 0-25 at stride 43 words; Q: diagonal j takes
// word (44k + 43j) mod 1118 for k = 0..42, then words 1118 + j and 1144 + j).

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>

#include "image/cd/CdSector.h"
#include "image/cd/CdSectorKernels.h"
#include "tests/support/ChildProcess.h"

namespace {

using Sector = std::array<std::uint8_t, kRawSectorSize>;

// Uses no table, so an error in the slicing tables cannot hide here. The constant is the value
// EdcPolynomialReflected() works out; the register starts at 0, so zero bytes give 0.
std::uint32_t BitwiseEdc(const std::uint8_t* p, std::size_t n) {
  std::uint32_t crc = 0;
  for (std::size_t i = 0; i < n; ++i) {
    crc ^= p[i];
    for (int b = 0; b < 8; ++b) crc = (crc >> 1) ^ ((crc & 1) ? 0xD8018001u : 0);
  }
  return crc;
}

std::uint32_t StoredEdc(const Sector& s, std::size_t at) {
  // Least significant byte first. The top byte is widened before its shift, because as a promoted
  // int a value of 0x80 or more would run into the sign bit.
  return s[at] | s[at + 1] << 8 | s[at + 2] << 16 | std::uint32_t{s[at + 3]} << 24;
}

// Logarithm tables for the field with alpha = 2, built apart from the encoder's own
// multiplication. The powers repeat after 255 steps, so exp holds the cycle twice.
struct Gf {
  std::array<int, 256> log{};
  std::array<std::uint8_t, 512> exp{};
  Gf() {
    int x = 1;
    for (int i = 0; i < 255; ++i) {
      exp[i] = exp[i + 255] = static_cast<std::uint8_t>(x);
      log[x] = i;
      x <<= 1;
      // Reduces modulo the field polynomial: 0x80 doubles to 0x100, which becomes 0x1D.
      if (x & 0x100) x ^= 0x11D;
    }
  }
  // Zero has no logarithm: log[0] stays 0, the same as log[1], so without the test a zero byte
  // would count as 1. Exponents add modulo 255, so a byte with log 254 times alpha^2 gives exp[1]
  // = 2.
  std::uint8_t AlphaPower(std::uint8_t v, int power) const { return v == 0 ? 0 : exp[(log[v] + power) % 255]; }
};

// Returns how many P and Q code words have a non-zero syndrome.
int BadCodeWords(const Sector& s) {
  static const Gf gf;
  int bad = 0;
  const std::uint8_t* w = s.data() + 12;
  // Each byte column is a code word of its own, which covers both planes. The last byte read is 86
  // * 25 + 85 = 2235, just before the Q bytes begin.
  for (int c = 0; c < 86; ++c) {
    std::uint8_t s0 = 0, s1 = 0;
    for (int i = 0; i < 26; ++i) {
      const std::uint8_t v = w[86 * i + c];
      s0 ^= v;
      s1 ^= gf.AlphaPower(v, 25 - i);
    }
    bad += (s0 | s1) != 0;
  }
  for (int j = 0; j < 26; ++j)
    for (int plane = 0; plane < 2; ++plane) {
      std::uint8_t s0 = 0, s1 = 0;
      for (int k = 0; k < 45; ++k) {
        // For j = 1, k = 1 this is word 87, row 2 of column 1. The modulus 1118 = 26 * 43 takes in
        // the P rows, so Q protects P and has to be computed after it. The last check word is 1144
        // + 25 = 1169, the end of the 1170 words.
        const int word = k < 43 ? (44 * k + 43 * j) % 1118 : 1118 + 26 * (k - 43) + j;
        const std::uint8_t v = w[2 * word + plane];
        s0 ^= v;
        s1 ^= gf.AlphaPower(v, 44 - k);
      }
      // A code word counts once even if both syndromes are wrong, so the result is at most 86 + 52
      // = 138.
      bad += (s0 | s1) != 0;
    }
  return bad;
}

// The generator is taken by reference, so successive calls continue one sequence; the callers'
// fixed seeds make a failure repeatable.
Sector RandomSector(std::mt19937& rng) {
  Sector s;
  for (auto& b : s) b = static_cast<std::uint8_t>(rng());
  return s;
}

TEST(CdSector, Mode1ZeroPayloadAtAddress150) {
  Sector s{};
  // Kept in 64 bits so that an EDC of 0xFFFFFFFF differs from the -1 returned for an unknown kind.
  const std::int64_t edc = BuildRawSector(s, kCdSectorMode1, 150);
  const std::uint8_t sync[12] = {0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0};
  EXPECT_EQ(0, std::memcmp(s.data(), sync, 12));
  // 150 frames at 75 a second are two seconds, hence 00:02:00, followed by the mode byte.
  EXPECT_EQ((std::array<std::uint8_t, 4>{0x00, 0x02, 0x00, 0x01}),
            (std::array<std::uint8_t, 4>{s[12], s[13], s[14], s[15]}));
  // The sum covers sync, header and data: 12 + 4 + 2048 = 2064 bytes, and is stored right behind
  // them.
  EXPECT_EQ(BitwiseEdc(s.data(), 2064), edc);
  EXPECT_EQ(static_cast<std::uint32_t>(edc), StoredEdc(s, 2064));
  // The payload is all zero, but the sync and header bytes are not, so they must show in the sum.
  EXPECT_NE(0, edc);
  EXPECT_EQ(0, BadCodeWords(s));
  for (int i = 2068; i < 2076; ++i) EXPECT_EQ(0, s[i]);
  // A single flipped bit must show in the syndromes.
  s[500] ^= 0x10;
  EXPECT_GT(BadCodeWords(s), 0);
}

TEST(CdSector, EveryKindOnRandomPayloads) {
  std::mt19937 rng(1234);
  for (int round = 0; round < 20; ++round) {
    // Stays below 80 minutes (80 * 60 * 75 = 360000), so the minute always fits two BCD digits.
    const auto address = static_cast<std::int32_t>(rng() % 360000);
    Sector s = RandomSector(rng);
    // Each kind starts from the same random bytes, so a field the builder fails to fill keeps
    // noise and is noticed.
    const Sector payload = s;

    Sector m1 = payload;
    const auto edc1 = BuildRawSector(m1, kCdSectorMode1, address);
    EXPECT_EQ(BitwiseEdc(m1.data(), 2064), edc1);
    EXPECT_EQ(static_cast<std::uint32_t>(edc1), StoredEdc(m1, 2064));
    EXPECT_EQ(0, std::memcmp(m1.data() + 16, payload.data() + 16, 2048));
    EXPECT_EQ(0, BadCodeWords(m1));
    EXPECT_EQ(1, m1[15]);

    Sector f1 = payload;
    const auto edc3 = BuildRawSector(f1, kCdSectorMode2Form1, address);
    // Here the sum leaves out sync and header: 8 subheader bytes and 2048 data bytes from byte 16,
    // stored at 16 + 2056 = 2072.
    EXPECT_EQ(BitwiseEdc(f1.data() + 16, 2056), edc3);
    EXPECT_EQ(static_cast<std::uint32_t>(edc3), StoredEdc(f1, 2072));
    EXPECT_EQ(0, std::memcmp(f1.data() + 16, payload.data() + 16, 2056));
    std::uint8_t m, sec, fr;
    LbaToBcdMsf(address, m, sec, fr);
    EXPECT_EQ((std::array<std::uint8_t, 4>{m, sec, fr, 2}),
              (std::array<std::uint8_t, 4>{f1[12], f1[13], f1[14], f1[15]}));
    // The parity is computed as if the four header bytes were zero, so the code words only check
    // out once they are cleared. With the real header in place at least the mode byte 2 upsets
    // them.
    Sector zeroHeader = f1;
    std::memset(zeroHeader.data() + 12, 0, 4);
    EXPECT_EQ(0, BadCodeWords(zeroHeader));
    EXPECT_GT(BadCodeWords(f1), 0) << "the header must not be covered by the parity";

    Sector f2 = payload;
    const auto edc4 = BuildRawSector(f2, kCdSectorMode2Form2, address);
    // The longer payload, 8 + 2324 bytes, pushes the EDC to byte 2348, the last four of the
    // sector, and leaves no room for parity.
    EXPECT_EQ(BitwiseEdc(f2.data() + 16, 2332), edc4);
    EXPECT_EQ(static_cast<std::uint32_t>(edc4), StoredEdc(f2, 2348));
    EXPECT_EQ(0, std::memcmp(f2.data() + 16, payload.data() + 16, 2332));

    Sector formless = payload;
    EXPECT_EQ(0, BuildRawSector(formless, kCdSectorMode2Formless, address));
    EXPECT_EQ(0, std::memcmp(formless.data() + 16, payload.data() + 16, 2336));
    EXPECT_EQ(2, formless[15]);

    Sector mode0 = payload;
    EXPECT_EQ(0, BuildRawSector(mode0, kCdSectorMode0, address));
    EXPECT_EQ(0, mode0[15]);
    for (std::size_t i = 16; i < kRawSectorSize; ++i) ASSERT_EQ(0, mode0[i]);

    Sector unknown = payload;
    // An unknown kind is refused after the sync pattern has been written: byte 1 is already 0xFF,
    // while everything from the header on is untouched.
    EXPECT_EQ(-1, BuildRawSector(unknown, 5, address));
    EXPECT_EQ(0, std::memcmp(unknown.data() + 12, payload.data() + 12, kRawSectorSize - 12));
    EXPECT_EQ(0xFF, unknown[1]);
  }
}

TEST(CdSector, AddressesToBcd) {
  struct Case {
    std::int32_t address;
    std::uint8_t m, s, f;
  };
  // Addresses wrap at 100 minutes, 450000 frames, when negative: -150 becomes 449850, or 99:58:00,
  // and -900001 needs three wraps to reach 449999. There is no wrap upwards, so 450000 gives
  // minute 100, which has no two-digit BCD form and is stored as plain 100.
  const Case cases[] = {{0, 0x00, 0x00, 0x00},     {150, 0x00, 0x02, 0x00},    {4500 + 75 * 7 + 12, 0x01, 0x07, 0x12},
                        {-1, 0x99, 0x59, 0x74},    {-150, 0x99, 0x58, 0x00},   {449999, 0x99, 0x59, 0x74},
                        {450000, 100, 0x00, 0x00}, {-900001, 0x99, 0x59, 0x74}};
  for (const auto& c : cases) {
    // The filler is not a BCD value, so an output that was never written fails the comparison.
    std::uint8_t m = 0xEE, s = 0xEE, f = 0xEE;
    LbaToBcdMsf(c.address, m, s, f);
    EXPECT_EQ((std::array<int, 3>{c.m, c.s, c.f}), (std::array<int, 3>{m, s, f})) << "address " << c.address;
  }
  EXPECT_EQ(0x42, ToBcd(42));
  EXPECT_EQ(0x99, ToBcd(99));
  EXPECT_EQ(100, ToBcd(100));
  // The argument counts modulo 256, so 261 is encoded as 5.
  EXPECT_EQ(0x05, ToBcd(256 + 5));
}

TEST(CdSector, ScramblerSequenceAndRoundTrip) {
  Sector zero{};
  ScrambleRawSector(zero, false, kRawSectorSize);
  // Scrambling zeros exposes the sequence itself. The register starts at 1, so the first bit out
  // is 1; the bit fed back at position 14 emerges 15 steps later as bit 7 of the second byte,
  // 0x80.
  EXPECT_EQ((std::array<std::uint8_t, 4>{0x01, 0x80, 0x00, 0x60}),
            (std::array<std::uint8_t, 4>{zero[12], zero[13], zero[14], zero[15]}));
  for (int i = 0; i < 12; ++i) EXPECT_EQ(0, zero[i]);

  std::mt19937 rng(99);
  const Sector original = RandomSector(rng);
  Sector s = original;
  ScrambleRawSector(s, false, kRawSectorSize);
  EXPECT_NE(original, s);
  ScrambleRawSector(s, false, kRawSectorSize);
  EXPECT_EQ(original, s);

  s = original;
  ScrambleRawSector(s, false, 15);  // less than one word: nothing, not even a swap
  EXPECT_EQ(original, s);
  ScrambleRawSector(s, true, 15);
  EXPECT_EQ(original, s);

  // 19 bytes scramble one word (12-15) and leave 16 on alone.
  s = original;
  ScrambleRawSector(s, false, 19);
  // 19 - 12 = 7 bytes hold one whole 32-bit word; the remaining three are not scrambled.
  EXPECT_EQ(original[12] ^ 0x01, s[12]);
  EXPECT_EQ(0, std::memcmp(s.data() + 16, original.data() + 16, kRawSectorSize - 16));

  s = original;
  ScrambleRawSector(s, true, 1 << 20);  // capped at the sector
  Sector expected = original;
  ScrambleRawSector(expected, false, kRawSectorSize);
  // The swap comes after the scrambling and spans the whole sector, sync bytes included.
  for (std::size_t i = 0; i < kRawSectorSize; i += 2) {
    EXPECT_EQ(expected[i], s[i + 1]);
    EXPECT_EQ(expected[i + 1], s[i]);
  }
}

TEST(CdSector, EdcRangeIsClipped) {
  const std::uint8_t data[5] = {1, 2, 3, 4, 5};
  // The third argument is an exclusive end, not a count: 3 to 3 is empty, and so is the reversed
  // range 4 to 2. An end beyond the data is cut to its size, so 1 to 100 sums the last four bytes.
  EXPECT_EQ(0u, RawSectorEdc(data, 3, 3));
  EXPECT_EQ(0u, RawSectorEdc(data, 4, 2));
  EXPECT_EQ(BitwiseEdc(data + 1, 4), RawSectorEdc(data, 1, 100));
}

TEST(CdSectorKernels, AllVariantsAgreeOnRandomSectors) {
  const auto variants = fenwix::image::CdSectorKernelVariants();
  ASSERT_FALSE(variants.empty());
  EXPECT_STREQ("plain", variants.front()->Name);
  const auto& plain = *variants.front();
  std::mt19937 rng(7);
  for (int round = 0; round < 50; ++round) {
    const Sector input = RandomSector(rng);
    const std::size_t edcLength = rng() % (kRawSectorSize + 1);
    // 0 to 585 words; 585 * 4 = 2340 bytes reach exactly from byte 12 to the end of the sector.
    const std::size_t words = rng() % 586;
    // Each kernel gets its own copy, so Q is computed over random P bytes and no result depends on
    // another kernel. Whole sectors are compared below, which also catches a write outside the
    // kernel's area.
    Sector p1 = input, q1 = input, sc1 = input, sw1 = input;
    plain.PParity(p1.data());
    plain.QParity(q1.data());
    plain.Scramble(sc1.data(), words);
    plain.Swap(sw1.data());
    for (const auto* v : variants) {
      SCOPED_TRACE(v->Name);
      EXPECT_EQ(plain.Edc(input.data(), edcLength), v->Edc(input.data(), edcLength));
      Sector p = input, q = input, sc = input, sw = input;
      v->PParity(p.data());
      v->QParity(q.data());
      v->Scramble(sc.data(), words);
      v->Swap(sw.data());
      EXPECT_EQ(p1, p);
      EXPECT_EQ(q1, q);
      EXPECT_EQ(sc1, sc);
      EXPECT_EQ(sw1, sw);
    }
  }
}

// Run under FENWIX_SIMD_LEVEL: no variant named in args is offered, and the one in use
// is the widest offered.
FENWIX_CHILD_ROLE(cd_kernels_capped) {
  const auto variants = fenwix::image::CdSectorKernelVariants();
  for (const auto* v : variants)
    for (const auto& refused : args)
      if (refused == v->Name) return 1;
  // Relies on the list running from narrowest to widest. Exit code 1 means a refused variant was
  // offered, 2 that the active one is not the last.
  return &fenwix::image::ActiveCdSectorKernels() == variants.back() ? 0 : 2;
}

// The active variant is chosen once per process, so each level needs a fresh child, with the
// variable set before it starts. The last child runs without a cap and only checks that the widest
// variant is used.
TEST(CdSectorKernels, TheSuitesKernelCapHolds) {
  setenv("FENWIX_SIMD_LEVEL", "plain", 1);
  auto plain = fenwix::test::StartChild("cd_kernels_capped", {"sse2", "avx2"});
  setenv("FENWIX_SIMD_LEVEL", "sse4.1", 1);
  auto sse41 = fenwix::test::StartChild("cd_kernels_capped", {"avx2"});
  unsetenv("FENWIX_SIMD_LEVEL");
  EXPECT_EQ(plain.Wait(), 0);
  EXPECT_EQ(sse41.Wait(), 0);
  EXPECT_EQ(fenwix::test::StartChild("cd_kernels_capped").Wait(), 0);
}

}  // namespace
