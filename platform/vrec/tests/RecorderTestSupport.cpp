/*
 * Builds SCSI command blocks as plain byte vectors and carries them to a drive opened from a
 * folder, turning the outcome into a Reply. A test makes a drive folder, opens it, answers the
 * pending unit attention, and only then sends the commands it is about. Send is the one path to
 * the device; the builders touch no state.
 */
#include "platform/vrec/tests/RecorderTestSupport.h"

#include <gtest/gtest.h>

#include "platform/vrec/VirtualDrive.h"
#include "tests/support/TestEnvironment.h"

namespace fenwix::platform::vrec::test {

Reply Send(IScsiDevice& device, const std::vector<uint8_t>& cdb, const std::vector<uint8_t>& out, size_t in,
           uint32_t timeoutSeconds) {
  Reply reply;
  SCSI_PASS_THROUGH_DIRECT_WITH_BUFFER record{};
  // Data out wins when both directions are given. For data in, the 0xEE fill makes bytes the drive
  // left alone stand out from zeros it returned.
  std::vector<uint8_t> buffer = out.empty() ? std::vector<uint8_t>(in, 0xEE) : out;
  record.spt.CdbLength = uint8_t(cdb.size());
  std::copy(cdb.begin(), cdb.end(), record.spt.Cdb);
  record.spt.DataIn = !out.empty() ? SCSI_IOCTL_DATA_OUT : in ? SCSI_IOCTL_DATA_IN : SCSI_IOCTL_DATA_UNSPECIFIED;
  record.spt.DataBuffer = buffer.empty() ? nullptr : buffer.data();
  record.spt.DataTransferLength = uint32_t(buffer.size());
  record.spt.SenseInfoLength = sizeof record.ucSenseBuf;
  record.spt.TimeOutValue = timeoutSeconds;
  record.spt.SenseInfoOffset = offsetof(SCSI_PASS_THROUGH_DIRECT_WITH_BUFFER, ucSenseBuf);
  // An undelivered reply keeps this whole buffer, so a test can tell untouched sense from written
  // sense.
  std::fill(std::begin(record.ucSenseBuf), std::end(record.ucSenseBuf), 0xAB);
  reply.delivered = device.ScsiPassThroughDirect(record);
  reply.transport = device.LastTransport();
  reply.sense.assign(record.ucSenseBuf, record.ucSenseBuf + sizeof record.ucSenseBuf);
  if (!reply.delivered) return reply;
  reply.status = record.spt.ScsiStatus;
  reply.sense.resize(record.spt.SenseInfoLength);
  // Status 2 is CHECK CONDITION. The ASCQ sits at byte 13, hence 14 bytes; with shorter sense the
  // three codes stay 0.
  if (reply.status == 2 && reply.sense.size() >= 14) {
    reply.key = reply.sense[2] & 0x0F;
    reply.asc = reply.sense[12];
    reply.ascq = reply.sense[13];
  }
  if (in) reply.data.assign(buffer.begin(), buffer.begin() + record.spt.DataTransferLength);
  return reply;
}

std::string MakeDrive(const std::string& preset, const std::string& medium) {
  std::string folder = fenwix::test::MakeTempDir("drive").string();
  CreateVirtualDrive(folder, preset);
  if (!medium.empty()) InsertMedium(folder, medium);
  return folder;
}

std::unique_ptr<IScsiDevice> Open(const std::string& folder) {
  std::string error;
  auto device = OpenScsiDevice(folder, DeviceOpenMode::Shared, &error);
  EXPECT_TRUE(device) << error;
  return device;
}

void ClearAttention(IScsiDevice& device) {
  Reply first = Send(device, {0x00, 0, 0, 0, 0, 0});
  // Key 6, ASC 28h, ASCQ 0: the medium may have changed. It is reported once, so the second
  // command must succeed.
  EXPECT_EQ(first.Code(), 0x062800u);
  EXPECT_TRUE(Send(device, {0x00, 0, 0, 0, 0, 0}).Good());
}

std::vector<uint8_t> Write10(int64_t lba, uint16_t blocks) {
  // Negative addresses go out in two's complement: -150 becomes FF FF FF 6A.
  uint32_t a = uint32_t(int32_t(lba));
  return {0x2A,       0, uint8_t(a >> 24),     uint8_t(a >> 16), uint8_t(a >> 8),
          uint8_t(a), 0, uint8_t(blocks >> 8), uint8_t(blocks),  0};
}

std::vector<uint8_t> Read10(int64_t lba, uint16_t blocks) {
  std::vector<uint8_t> cdb = Write10(lba, blocks);
  cdb[0] = 0x28;
  return cdb;
}

std::vector<uint8_t> Pattern(size_t sectors, uint8_t seed) {
  std::vector<uint8_t> out(sectors * 2048);
  // 2048 * 7 is a multiple of 256, so without i / 2048 every sector would be alike; with it sector
  // 1 starts at seed + 1.
  for (size_t i = 0; i < out.size(); ++i) out[i] = uint8_t(i * 7 + seed + i / 2048);
  return out;
}

uint32_t Be(const std::vector<uint8_t>& bytes, size_t at, size_t width) {
  uint32_t value = 0;
  // Bytes past the end count as zero: {1, 2} read at 0 with width 4 gives 0x01020000.
  for (size_t i = 0; i < width; ++i) value = value << 8 | (at + i < bytes.size() ? bytes[at + i] : 0);
  return value;
}

const std::vector<uint8_t> kDiscInfo = {0x51, 0, 0, 0, 0, 0, 0, 0, 34, 0};

std::vector<uint8_t> TrackInfo(uint8_t number) { return {0x52, 1, 0, 0, 0, number, 0, 0, 48, 0}; }
std::vector<uint8_t> Close(uint8_t function, uint8_t track) { return {0x5B, 0, function, 0, 0, track, 0, 0, 0, 0}; }

std::vector<uint8_t> Page05(uint8_t writeType, uint8_t trackMode, uint8_t blockType, uint8_t multisession,
                            uint32_t packetSize, bool fixed) {
  // An 8-byte mode parameter header, left zero, then the page: 2 bytes of code and length plus
  // 0x32 of content, 60 in all.
  std::vector<uint8_t> data(8 + 0x34, 0);
  uint8_t* p = data.data() + 8;
  p[0] = 0x05;
  p[1] = 0x32;
  p[2] = writeType;
  // Multisession 3, fixed packets and track mode 4 give 0xC0 | 0x20 | 0x04 = 0xE4.
  p[3] = uint8_t(multisession << 6 | (fixed ? 0x20 : 0) | trackMode);
  p[4] = blockType;
  p[10] = uint8_t(packetSize >> 24);
  p[11] = uint8_t(packetSize >> 16);
  p[12] = uint8_t(packetSize >> 8);
  p[13] = uint8_t(packetSize);
  return data;
}

Reply ModeSelect(IScsiDevice& device, const std::vector<uint8_t>& data) {
  return Send(device, {0x55, 0x10, 0, 0, 0, 0, 0, uint8_t(data.size() >> 8), uint8_t(data.size()), 0}, data);
}

}  // namespace fenwix::platform::vrec::test
