#include <gtest/gtest.h>

#include "drive/scsi/AspiBase.h"
#include "drive/scsi/SenseCodes.h"

namespace {

TEST(BigEndian, WritesAndReads) {
  uint8_t b[4] = {};
  WriteBigEndianLongWord(b, 0x12345678);
  EXPECT_EQ(b[0], 0x12);
  EXPECT_EQ(b[3], 0x78);
  EXPECT_EQ(ReadBigEndianLongWord(b), 0x12345678u);
  WriteBigEndian24(b, 0xFFABCDEF);  // the low 24 bits only
  EXPECT_EQ(b[0], 0xAB);
  EXPECT_EQ(b[3], 0x78);  // untouched
  EXPECT_EQ(ReadBigEndian24(b), 0xABCDEFu);
  WriteBigEndianWord(b, 0xBEEF);
  EXPECT_EQ(b[0], 0xBE);
  EXPECT_EQ(ReadBigEndianWord(b), 0xBEEF);
}

TEST(CdbLength, ByOperationCode) {
  const struct {
    uint8_t opcode;
    int length;
  } cases[] = {{0x00, 6},  {0x1F, 6},  {0x20, 10}, {0x28, 10}, {0x5F, 10}, {0x60, 0}, {0x7F, 0},
               {0x80, 16}, {0x88, 16}, {0x9F, 16}, {0xA0, 12}, {0xA8, 12}, {0xFF, 12}};
  for (const auto& c : cases) EXPECT_EQ(CdbLengthForOpcode(c.opcode), c.length) << int(c.opcode);
}

TEST(SenseText, LookupAndFallback) {
  EXPECT_EQ(SenseCodeToText(0x05, 0x24, 0x00), "Illegal request, Invalid field in CDB");
  EXPECT_EQ(SenseCodeToText(0x02, 0x3A, 0x05), "Not ready");  // no record: the key's own
  EXPECT_EQ(SenseCodeToText(0x00, 0x00, 0x00), "No sense information.");
  EXPECT_EQ(SenseCodeToText(0x03, 0x0C, 0x09), "Write error, loss of streaming (Try a slower speed)");
  EXPECT_EQ(SenseCodeToText(0x00, 0x80, 0x08), "Korvane VXD: Can't set Srb Buffer");
  EXPECT_EQ(SenseCodeToText(0x0F, 0x00, 0x00), "Reserved sense");
  EXPECT_EQ(SenseCodeToText(0x10, 0x00, 0x00), "");  // not a sense key
  EXPECT_EQ(SenseCodeToText(0x10, 0x01, 0x00), "");
  // Key 01 has 5D/FF and key 06 has 5D/FF with different texts: the key decides.
  EXPECT_EQ(SenseCodeToText(0x01, 0x5D, 0xFF), "logical unit prediction thresold exceeded (false)");
  EXPECT_EQ(SenseCodeToText(0x06, 0x5D, 0xFF), "Unit attention, failure prediction threshold exceeded (false)");
}

TEST(SenseText, EveryKeyHasAText) {
  for (uint8_t key = 0; key <= 0x0F; ++key) EXPECT_FALSE(SenseCodeToText(key, 0x99, 0x99).empty()) << int(key);
}

}  // namespace
