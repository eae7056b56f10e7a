#pragma once
// A scripted pass-through device for the drive layer's tests: every command is
// recorded, and answered by the first matching rule of a reply table (good status
// and no data when none matches).

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "drive/scsi/DeviceOpener.h"
#include "platform/scsi/PassThrough.h"

namespace fenwix::test {

struct SentCommand {
  std::vector<uint8_t> cdb;      // CdbLength bytes
  std::vector<uint8_t> dataOut;  // data sent to the drive
  uint32_t dataLength = 0;
  uint8_t direction = 0;
  uint32_t timeOutSec = 0;
  uintptr_t bufferAddress = 0;
};

struct Reply {
  uint8_t opcode = 0;
  int byte1 = -1;               // match CDB byte 1 too when >= 0
  int times = -1;               // answers this many commands, -1 for ever
  uint8_t status = 0;           // 2 = check condition
  uint32_t sense = 0;           // key/ASC/ASCQ packed as 0xKKAAQQ
  std::vector<uint8_t> data;    // data to the host
  bool transportFails = false;  // the pass-through call itself fails
};

struct Script {
  std::deque<Reply> replies;
  std::vector<SentCommand> sent;
  uint32_t alignmentMask = 0;
  std::string busType = "virtual";
  int openDevices = 0;  // devices opened and not yet closed
  int opens = 0;
  bool refuseExclusive = false;  // "mounted": exclusive opens fail
  bool exclusiveHeld = false;

  void Add(Reply r) { replies.push_back(std::move(r)); }
  // Commands sent with this operation code.
  std::vector<SentCommand> With(uint8_t opcode) const;
  // Forgets what was sent so far.
  void ClearSent() { sent.clear(); }
};

inline Reply Good(uint8_t opcode, std::vector<uint8_t> data = {}, int times = -1) {
  Reply r;
  r.opcode = opcode;
  r.data = std::move(data);
  r.times = times;
  return r;
}
inline Reply Check(uint8_t opcode, uint32_t sense, int times = -1) {
  Reply r;
  r.opcode = opcode;
  r.status = 2;
  r.sense = sense;
  r.times = times;
  return r;
}
inline Reply Broken(uint8_t opcode) {
  Reply r;
  r.opcode = opcode;
  r.transportFails = true;
  return r;
}

// A good INQUIRY reply of a recorder.
std::vector<uint8_t> InquiryData(const std::string& vendor, const std::string& product, const std::string& revision);
// Fixed-format sense bytes of a triple.
std::vector<uint8_t> SenseBytes(uint32_t sense);

class FakeScsiDevice : public fenwix::platform::IScsiDevice {
 public:
  FakeScsiDevice(std::shared_ptr<Script> script, bool exclusive);
  ~FakeScsiDevice() override;
  bool ScsiPassThroughDirect(fenwix::platform::SCSI_PASS_THROUGH_DIRECT_WITH_BUFFER& r) override;
  const fenwix::platform::PassThroughTransport& LastTransport() const override { return transport_; }
  uint32_t AlignmentMask() const override { return script_->alignmentMask; }
  std::string BusType() const override { return script_->busType; }
  std::string Path() const override { return "/fake/sr0"; }

 private:
  std::shared_ptr<Script> script_;
  bool exclusive_;
  fenwix::platform::PassThroughTransport transport_;
};

// Installs an opener that gives every drive letter a FakeScsiDevice over script.
class FakeDrive {
 public:
  FakeDrive();
  std::shared_ptr<Script> script = std::make_shared<Script>();

 private:
  ScopedDeviceOpener opener_;
};

}  // namespace fenwix::test
