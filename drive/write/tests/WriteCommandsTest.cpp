// The WRITE(10) block against MMC's layout, and the write loop's reading of a refused
// write's sense at the edges of each class.
#include <gtest/gtest.h>

#include "drive/write/Write10.h"
#include "drive/write/WriteFailure.h"

namespace {

TEST(Write10, BlockLayout) {
  const std::array<uint8_t, 16> cdb = Write10Block(0x12345678, 0xABCD);
  const std::array<uint8_t, 16> expected = {0x2A, 0, 0x12, 0x34, 0x56, 0x78, 0, 0xAB, 0xCD};
  EXPECT_EQ(cdb, expected);
}

TEST(WriteFailure, ClassesAtTheirEdges) {
  using F = TWriteFailure;
  const struct {
    uint8_t key, asc, ascq;
    F expected;
  } cases[] = {
      {0x00, 0x00, 0x00, F::NoSense},        {0x00, 0x80, 0x80, F::NoSense},  // vendor-unique codes fold onto 00/00
      {0x00, 0x00, 0x01, F::Fatal},                                           // file mark: not retried
      {0x00, 0x01, 0x00, F::Fatal},          {0x00, 0x01, 0x01, F::Transient},
      {0x00, 0x03, 0xFF, F::Transient},      {0x00, 0x04, 0x00, F::UnitNotReady},
      {0x00, 0x04, 0x08, F::UnitNotReady},   {0x00, 0x04, 0x09, F::Transient},
      {0x00, 0x7F, 0x7F, F::Transient},      {0x02, 0x04, 0x00, F::UnitNotReady},
      {0x02, 0x04, 0x88, F::UnitNotReady},  // a drive's own long-write qualifier
      {0x02, 0x84, 0x08, F::UnitNotReady},   {0x02, 0x04, 0x09, F::Fatal},
      {0x02, 0x3A, 0x00, F::Fatal},          {0x06, 0x04, 0x08, F::Fatal},  // only keys 0 and 2 wait
      {0x03, 0x0C, 0x07, F::RecoveryNeeded}, {0x03, 0x8C, 0x87, F::RecoveryNeeded},
      {0x03, 0x0C, 0x09, F::Fatal},  // loss of streaming
      {0x05, 0x21, 0x02, F::Fatal},  // invalid address: the loop decides while recovering
  };
  for (const auto& c : cases)
    EXPECT_EQ(ClassifyWriteFailure({c.key, c.asc, c.ascq}), c.expected)
        << std::hex << int(c.key) << "/" << int(c.asc) << "/" << int(c.ascq);
}

}  // namespace
