/*
 * Plays the drive's side of a pass-through call: a test fills a Script with reply rules, lets the
 * drive code run and then reads which commands arrived. FakeDrive's opener creates the devices,
 * and all of them share its Script, so several handles see the same rules, open counts and
 * exclusive flag. A rule must be in place before the command it answers. Nothing locks the Script,
 * so commands from different threads must not overlap.
 */
#include "FakeScsiDevice.h"

#include <algorithm>
#include <cstring>

namespace fenwix::test {

std::vector<SentCommand> Script::With(uint8_t opcode) const {
  std::vector<SentCommand> out;
  for (const SentCommand& c : sent)
    if (!c.cdb.empty() && c.cdb[0] == opcode) out.push_back(c);
  return out;
}

std::vector<uint8_t> InquiryData(const std::string& vendor, const std::string& product, const std::string& revision) {
  // Blanks pad short names, as INQUIRY text fields require.
  std::vector<uint8_t> d(96, ' ');
  d[0] = 0x05;
  d[1] = 0x80;
  d[2] = 0x05;
  d[3] = 0x32;
  // The additional length counts the bytes after this one: 96 - 5 = 91.
  d[4] = 91;
  d[5] = d[6] = d[7] = 0;
  // Longer names are cut to the field widths 8, 16 and 4, so no field runs into the next.
  std::memcpy(&d[8], vendor.data(), std::min<size_t>(vendor.size(), 8));
  std::memcpy(&d[16], product.data(), std::min<size_t>(product.size(), 16));
  std::memcpy(&d[32], revision.data(), std::min<size_t>(revision.size(), 4));
  std::memcpy(&d[36], "2026/01/02 12:00", 16);
  return d;
}

std::vector<uint8_t> SenseBytes(uint32_t sense) {
  std::vector<uint8_t> s(18, 0);
  s[0] = 0x70;
  // For 0x052400 the key 05 goes to byte 2, the ASC 24 to byte 12 and the ASCQ 00 to byte 13.
  s[2] = uint8_t(sense >> 16);
  s[7] = 10;
  s[12] = uint8_t(sense >> 8);
  s[13] = uint8_t(sense);
  return s;
}

FakeScsiDevice::FakeScsiDevice(std::shared_ptr<Script> script, bool exclusive)
    : script_(std::move(script)), exclusive_(exclusive) {
  ++script_->openDevices;
  ++script_->opens;
  if (exclusive_) script_->exclusiveHeld = true;
}

FakeScsiDevice::~FakeScsiDevice() {
  --script_->openDevices;
  // Closing a shared handle must not end the hold of an exclusive one.
  if (exclusive_) script_->exclusiveHeld = false;
}

bool FakeScsiDevice::ScsiPassThroughDirect(fenwix::platform::SCSI_PASS_THROUGH_DIRECT_WITH_BUFFER& r) {
  auto& spt = r.spt;
  SentCommand sent;
  // Recorded before answering, because the reply overwrites the transfer length.
  sent.cdb.assign(spt.Cdb, spt.Cdb + spt.CdbLength);
  sent.dataLength = spt.DataTransferLength;
  sent.direction = spt.DataIn;
  sent.timeOutSec = spt.TimeOutValue;
  sent.bufferAddress = reinterpret_cast<uintptr_t>(spt.DataBuffer);
  auto* buffer = static_cast<uint8_t*>(spt.DataBuffer);
  if (spt.DataIn == fenwix::platform::SCSI_IOCTL_DATA_OUT && buffer != nullptr)
    sent.dataOut.assign(buffer, buffer + spt.DataTransferLength);
  script_->sent.push_back(sent);

  transport_ = {};
  Reply reply;
  for (auto it = script_->replies.begin(); it != script_->replies.end(); ++it) {
    if (it->opcode != spt.Cdb[0] || (it->byte1 >= 0 && it->byte1 != spt.Cdb[1])) continue;
    // Copied first: the erase below invalidates the rule, and the loop must end right after it.
    reply = *it;
    if (it->times > 0 && --it->times == 0) script_->replies.erase(it);
    break;
  }
  if (reply.transportFails) {
    transport_.error = 5;  // EIO
    return false;
  }
  spt.ScsiStatus = reply.status;
  if (reply.status != 0) {
    const auto sense = SenseBytes(reply.sense);
    std::memcpy(r.ucSenseBuf, sense.data(), sense.size());
    spt.SenseInfoLength = uint8_t(sense.size());
    spt.DataTransferLength = 0;
    // The call itself worked; the refusal is in the status and sense, and no data moved.
    return true;
  }
  spt.SenseInfoLength = 0;
  if (spt.DataIn == fenwix::platform::SCSI_IOCTL_DATA_IN && buffer != nullptr) {
    // The shorter of request and reply is copied, and its length is reported back.
    const uint32_t n = std::min<uint32_t>(spt.DataTransferLength, uint32_t(reply.data.size()));
    if (n != 0) std::memcpy(buffer, reply.data.data(), n);
    spt.DataTransferLength = n;
  }
  return true;
}

// The lambda holds its own reference to the script, which must therefore be declared before
// opener_ in the class.
FakeDrive::FakeDrive()
    : opener_([script = script](char, fenwix::platform::DeviceOpenMode mode,
                                std::string* error) -> std::unique_ptr<fenwix::platform::IScsiDevice> {
        const bool exclusive = mode == fenwix::platform::DeviceOpenMode::Exclusive;
        if (exclusive && (script->refuseExclusive || script->exclusiveHeld)) {
          if (error != nullptr) *error = "The disc is mounted";
          return nullptr;
        }
        return std::make_unique<FakeScsiDevice>(script, exclusive);
      }) {}

}  // namespace fenwix::test
