#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "drive/scsi/CdUtils.h"
#include "drive/scsi/ProcessorProbes.h"

namespace {

TEST(CdAddressing, FrameCounts) {
  struct Case {
    uint8_t msf[3];
    bool bcd;
    int frames;
  };
  const Case cases[] = {
      {{0, 2, 0}, false, 150},
      {{99, 59, 74}, false, -1},  // 449 999 lies in the lead-in wrap
      {{0xFF, 0xFF, 0xFF}, false, -1},
      {{90, 0, 0}, false, 405000},
      {{0x79, 0x59, 0x74}, true, 359999},
      {{0x90, 0x00, 0x00}, true, 405000},
      {{0x90, 0x00, 0x01}, true, -44999},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.bcd ? BcdMsfToFrames(c.msf) : MsfToFrames(c.msf), c.frames)
        << int(c.msf[0]) << ":" << int(c.msf[1]) << ":" << int(c.msf[2]);

  uint8_t m, s, f;
  FramesToMsf(-150, m, s, f);
  EXPECT_EQ(m, 99);
  EXPECT_EQ(s, 58);
  EXPECT_EQ(f, 0);
  FramesToMsf(359999, m, s, f);
  EXPECT_EQ(m, 79);
  EXPECT_EQ(s, 59);
  EXPECT_EQ(f, 74);
}

// The lead-outs of real 74- and 80-minute discs as sector counts from LBA 0.
TEST(CdAddressing, LeadOutSectors) {
  const std::pair<std::array<uint8_t, 3>, int> cases[] = {
      {{74, 12, 0}, 333750},  {{74, 43, 0}, 336075}, {{79, 59, 73}, 359848},
      {{79, 59, 74}, 359849}, {{0, 2, 0}, 0},        {{0xFF, 0xFF, 0xFF}, -1},
  };
  for (const auto& [msf, lba] : cases) EXPECT_EQ(MsfFramesToLba(MsfToFrames(msf.data())), lba) << int(msf[0]);
}

TEST(CdScrambler, SequenceAndInverse) {
  std::vector<uint8_t> sector(2352, 0);
  ScrambleSector(sector.data());
  // ECMA-130 Annex B: the register preset to 1 gives 01 80 00 60 00 28 00 1E first;
  // the 12 sync bytes are not scrambled.
  const uint8_t head[] = {0x01, 0x80, 0x00, 0x60, 0x00, 0x28, 0x00, 0x1E};
  EXPECT_EQ(std::memcmp(sector.data() + 12, head, sizeof head), 0);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(sector[i], 0);

  std::vector<uint8_t> data(2352);
  for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 7 + 3);
  std::vector<uint8_t> copy = data;
  ScrambleSector(copy.data());
  EXPECT_NE(copy, data);
  ScrambleSector(copy.data());
  EXPECT_EQ(copy, data);
}

TEST(CdRawSync, FoundUpToOffset2336) {
  const uint8_t sync[12] = {0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0};
  const uint8_t header[4] = {0x00 ^ 0x01, 0x02 ^ 0x80, 0x00 ^ 0x00, 0x02 ^ 0x60};  // 00:02:00 mode 2
  for (int at : {0, 100, 2336, 2337}) {
    std::vector<uint8_t> raw(2352 + 16, 0x55);
    std::memcpy(raw.data() + at, sync, 12);
    std::memcpy(raw.data() + at + 12, header, 4);
    int offset = -7, address = -7;
    uint8_t mode = 0xEE;
    const bool found = FindRawSectorSync(raw.data(), offset, address, mode);
    if (at <= 2336) {
      ASSERT_TRUE(found) << at;
      EXPECT_EQ(offset, at);
      EXPECT_EQ(address, 150);
      EXPECT_EQ(mode, 2);
    } else {
      EXPECT_FALSE(found);
      EXPECT_EQ(offset, -7);  // outputs untouched
      EXPECT_EQ(mode, 0xEE);
    }
  }
}

TEST(CdSubchannel, DeinterleavesOneBitPerChannel) {
  // Channel c gets its bit from raw byte 13*c + 1: that is bit 7-j of channel byte k.
  uint8_t raw[96] = {};
  uint8_t expected[96] = {};
  for (int c = 0; c < 8; ++c) {
    const int i = 13 * c + 1 < 96 ? 13 * c + 1 : 95;
    raw[i] |= uint8_t(0x80 >> c);
    expected[c * 12 + i / 8] |= uint8_t(0x80 >> (i % 8));
  }
  uint8_t out[96];
  std::memset(out, 0xAA, sizeof out);
  DeinterleaveSubchannel(raw, out);
  EXPECT_EQ(std::memcmp(out, expected, 96), 0);
  DeinterleaveSubchannel(raw, raw);  // in place
  EXPECT_EQ(std::memcmp(raw, expected, 96), 0);
}

TEST(CdSpeeds, Factors) {
  EXPECT_EQ(CdSpeedFactor(7056), 40);  // 7056 / 176.4
  EXPECT_EQ(CdSpeedFactor(6925), 40);  // 6925 / 173.125
  EXPECT_EQ(CdSpeedFactor(0), 0);
  EXPECT_EQ(CdSpeedFactor(0xFFFF), 0);
  EXPECT_EQ(CdSpeedFactor(7000), 0);  // near no whole multiple of any base
  EXPECT_EQ(KbpsToSpeedFactor(0xFFFF, 176.4f), -1);
  EXPECT_EQ(KbpsToSpeedFactor(5, 2.0f), 2);  // halves to even
  EXPECT_EQ(KbpsToSpeedFactor(7, 2.0f), 4);
  EXPECT_EQ(KbpsToSpeedFactor(1385, 1385.0f), 1);
  EXPECT_EQ(SpeedFactorToKbps(-1, 176.4f), -1);
  EXPECT_EQ(SpeedFactorToKbps(255, 176.4f), 0xFFFF);
  EXPECT_EQ(SpeedFactorToKbps(40, 176.4f), 7056);
  EXPECT_EQ(SpeedFactorToKbps(5, 0.5f), 2);  // 2.5 to even
}

TEST(ProcessorProbes, NativeBuild) {
  EXPECT_FALSE(IsWow64());
#if defined(__x86_64__)
  EXPECT_TRUE(IsX64System());
  EXPECT_EQ(GetNativeProcessorArchitecture(), 9);
#endif
  EXPECT_FALSE(IsIA64System() && IsX64System());
}

}  // namespace
