#pragma once
// A drive object whose commands are answered by a script: the first answer whose
// operation code (and CDB byte, when named) matches; good status and no data when
// none does. Every command is recorded with the process clock's time.

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <vector>

#include "drive/scsi/AbstractDevice.h"
#include "platform/clock/Clock.h"

namespace fenwix::test {

struct MmcAnswer {
  uint8_t opcode = 0;
  int times = -1;             // answers this many commands, -1 for ever
  uint32_t sense = 0;         // 0xKKAAQQ; not 0: check condition
  std::vector<uint8_t> data;  // data to the host (cut to the allocation length)
  int cdbByte = -1;           // with cdbValue: this CDB byte must hold it
  uint8_t cdbValue = 0;
};

struct MmcCommand {
  std::vector<uint8_t> cdb;
  std::vector<uint8_t> dataOut;
  uint32_t dataLength = 0;
  int64_t timeMs = 0;
};

class FakeMmcDrive : public TAbstractDevice {
 public:
  FakeMmcDrive();

  bool FastSendCommand(uint8_t* cdb, int timeOutMs, bool dirOut, void* data, uint32_t dataLen,
                       uint8_t* senseBuf) override;

  void Answer(uint8_t opcode, std::vector<uint8_t> data, int times = -1);
  void Fail(uint8_t opcode, uint32_t sense, int times = -1);
  // Answers MODE SENSE(6) of a page with a 4-byte header before it.
  void ModePage(std::vector<uint8_t> page, int times = -1);

  std::vector<MmcCommand> With(uint8_t opcode) const;

  std::deque<MmcAnswer> answers;
  std::vector<MmcCommand> sent;
};

// A GET CONFIGURATION reply: current profile and the descriptors (code, flags, data).
struct FeatureEntry {
  uint16_t code;
  uint8_t flags;  // bit 0 current, bit 1 persistent
  std::vector<uint8_t> data;
};
std::vector<uint8_t> ConfigurationReply(uint16_t profile, const std::vector<FeatureEntry>& features);

// A page 2Ah with the maximum write speed and the write speed descriptors; count is the
// descriptor count the page states, the real one by default.
std::vector<uint8_t> Page2A(uint16_t maxWrite, const std::vector<uint16_t>& speeds, uint16_t count = 0xFFFF);

// A scripted drive on a virtual clock.
class FakeMmcTest : public ::testing::Test {
 protected:
  FakeMmcDrive drive;
  platform::VirtualClock clock;
  platform::ScopedClock use{clock};
};

}  // namespace fenwix::test
