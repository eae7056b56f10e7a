// Check values from the published CRC catalogue (the CRC of the nine bytes "123456789"),
// computed through the callers' conventions: start register, final XOR, bit order.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "media/crc/CrcTable.h"
#include "platform/cpu/CpuInformation.h"

namespace {

// Single characters rather than a string literal, so sizeof is 9 with no terminating zero.
const uint8_t kCheck[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};

// Width 32 is its own case, as 1u << 32 is undefined. Width 5 gives 0x1F.
uint32_t Mask(uint32_t width) { return width == 32 ? 0xFFFFFFFFu : (1u << width) - 1; }

// One catalogue CRC through a context: reflected CRCs keep the register as it is, normal
// ones in the register's byte-reversed top bits.
uint32_t Crc(TCrcContext& ctx, const uint8_t* data, size_t n, uint32_t init, uint32_t xorout) {
  if (ctx.reflected) return (CrcUpdate(ctx, data, n, init) ^ xorout) & Mask(ctx.width);
  // The start value has to be put into register form first: 0x1021 at width 16 is shifted to
  // 0x10210000 and byte-swapped to 0x00002110. NormalValue undoes both before the final XOR.
  const uint32_t reg = CrcUpdate(ctx, data, n, NormalRegister(init, ctx.width));
  return (NormalValue(reg, ctx.width) ^ xorout) & Mask(ctx.width);
}

// Bit by bit, the textbook way, for any width.
uint32_t Reference(uint32_t width, uint32_t poly, bool reflected, const uint8_t* data, size_t n, uint32_t crc) {
  for (size_t i = 0; i < n; ++i) {
    for (int b = 0; b < 8; ++b) {
      if (reflected) {
        // Reflected order takes the lowest data bit first, against the register's lowest bit; poly
        // has to come already mirrored.
        const bool bit = ((crc ^ (data[i] >> b)) & 1) != 0;
        crc = (crc >> 1) ^ (bit ? poly : 0);
      } else {
        // Normal order takes the highest data bit first, against the register's top bit at width -
        // 1. The mask below drops what the left shift pushes past the width.
        const bool bit = (((crc >> (width - 1)) ^ (data[i] >> (7 - b))) & 1) != 0;
        crc = ((crc << 1) ^ (bit ? poly : 0)) & Mask(width);
      }
    }
  }
  return crc;
}

// Reflected rows give the polynomial mirrored, as CrcTableInit expects it: 0xA001 for CRC-16/ARC
// is 0x8005 with its 16 bits reversed.
TEST(CrcTable, PublishedCheckValues) {
  const struct {
    const char* name;
    uint32_t width, poly;
    bool reflected;
    uint32_t init, xorout, check;
  } rows[] = {
      {"CRC-32", 32, 0xEDB88320, true, 0xFFFFFFFF, 0xFFFFFFFF, 0xCBF43926},
      {"CRC-32C", 32, 0x82F63B78, true, 0xFFFFFFFF, 0xFFFFFFFF, 0xE3069283},
      {"CRC-32/BZIP2", 32, 0x04C11DB7, false, 0xFFFFFFFF, 0xFFFFFFFF, 0xFC891918},
      {"CRC-32/MPEG-2", 32, 0x04C11DB7, false, 0xFFFFFFFF, 0, 0x0376E6E7},
      {"CRC-32Q", 32, 0x814141AB, false, 0, 0, 0x3010BF7F},
      {"CRC-24/OPENPGP", 24, 0x864CFB, false, 0xB704CE, 0, 0x21CF02},
      {"CRC-16/UMTS", 16, 0x8005, false, 0, 0, 0xFEE8},
      {"CRC-16/ARC", 16, 0xA001, true, 0, 0, 0xBB3D},
      {"CRC-16/XMODEM", 16, 0x1021, false, 0, 0, 0x31C3},
      {"CRC-16/IBM-3740", 16, 0x1021, false, 0xFFFF, 0, 0x29B1},
      {"CRC-16/KERMIT", 16, 0x8408, true, 0, 0, 0x2189},
      {"CRC-16/DNP", 16, 0xA6BC, true, 0, 0xFFFF, 0xEA82},
      {"CRC-8/SMBUS", 8, 0x07, false, 0, 0, 0xF4},
      {"CRC-8/MAXIM-DOW", 8, 0x8C, true, 0, 0, 0xA1},
      {"CRC-8/DVB-S2", 8, 0xD5, false, 0, 0, 0xBC},
      {"CRC-8/SAE-J1850", 8, 0x1D, false, 0xFF, 0xFF, 0x4B},
      {"CRC-8/LTE", 8, 0x9B, false, 0, 0, 0xEA},
      {"CRC-5/USB", 5, 0x14, true, 0x1F, 0x1F, 0x19},
      {"CRC-4/G-704", 4, 0xC, true, 0, 0, 0x7},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    TCrcContext ctx;
    ASSERT_TRUE(CrcTableInit(ctx, r.width, r.poly, r.reflected));
    EXPECT_EQ(Crc(ctx, kCheck, sizeof kCheck, r.init, r.xorout), r.check);
  }
}

TEST(CrcTable, CatalogueRowsAndEveryWidthAgreeWithTheBitwiseCrc) {
  std::mt19937 random(7);
  std::vector<uint8_t> data(1027);
  for (auto& b : data) b = static_cast<uint8_t>(random());
  for (int row = 0; row < kStandardCrcCount; ++row) {
    for (bool reflected : {false, true}) {
      SCOPED_TRACE(testing::Message() << "row " << row << (reflected ? " reflected" : " normal"));
      TCrcContext ctx;
      if (row >= 27) {
        EXPECT_FALSE(InitStandardCrcTable(ctx, row, reflected));
        continue;
      }
      ASSERT_TRUE(InitStandardCrcTable(ctx, row, reflected));
      // The lengths cover no data, the bytewise tail alone (1 and 3), one four-byte step (4), a
      // step with a tail (7), and 1027 bytes, which are 256 steps and a tail of 3.
      for (size_t n : {size_t{0}, size_t{1}, size_t{3}, size_t{4}, size_t{7}, data.size()}) {
        const uint32_t init = static_cast<uint32_t>(random()) & Mask(ctx.width);
        // The polynomial is taken from the context, where it is already mirrored for the reflected
        // order.
        EXPECT_EQ(Crc(ctx, data.data(), n, init, 0),
                  Reference(ctx.width, ctx.polynomial, reflected, data.data(), n, init))
            << n;
      }
    }
  }
}

TEST(CrcTable, HardwareCrc32cMatchesTheTables) {
  // Without SSE4.2 CrcTableInit builds tables, and the check that they are empty would fail.
  if (!(CpuInformation().instruction_sets & CPU_SSE42)) GTEST_SKIP() << "no SSE4.2";
  TCrcContext hw;
  ASSERT_TRUE(CrcTableInit(hw, 32, 0x82F63B78, true));
  EXPECT_EQ(hw.tables[0][1], 0u);  // no tables were built
  std::vector<uint8_t> data(4099);
  std::mt19937 random(3);
  for (auto& b : data) b = static_cast<uint8_t>(random());
  // The raw registers are compared, with no final XOR; 4099 bytes are 1024 four-byte steps and 3
  // single bytes.
  for (size_t n : {size_t{0}, size_t{5}, size_t{64}, data.size()})
    EXPECT_EQ(CrcUpdate(hw, data.data(), n, 0xFFFFFFFF), Reference(32, 0x82F63B78, true, data.data(), n, 0xFFFFFFFF));
}

TEST(CrcTable, RefusesWhatDoesNotFitAndKeepsBuiltTables) {
  TCrcContext ctx;
  EXPECT_FALSE(CrcTableInit(ctx, 0, 1, false));
  EXPECT_FALSE(CrcTableInit(ctx, 33, 1, false));
  EXPECT_FALSE(CrcTableInit(ctx, 16, 0x10000, false));
  // The refusals come before any field is written, so the context stays as it was made.
  EXPECT_FALSE(ctx.valid);
  EXPECT_FALSE(InitStandardCrcTable(ctx, -1, false));
  EXPECT_FALSE(InitStandardCrcTable(ctx, kStandardCrcCount, false));
  ASSERT_TRUE(CrcTableInit(ctx, 16, 0x8005, false));
  ctx.tables[3][9] = 12345;  // a rebuild would overwrite it
  EXPECT_TRUE(CrcTableInit(ctx, 16, 0x8005, false));
  EXPECT_EQ(ctx.tables[3][9], 12345u);
  // Another polynomial does not match the parameters held, so the tables are built again and the
  // marker goes.
  EXPECT_TRUE(CrcTableInit(ctx, 16, 0x1021, false));
  EXPECT_NE(ctx.tables[3][9], 12345u);
}

}  // namespace
