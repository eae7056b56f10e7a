#pragma once
// Sending raw CDBs to a virtual drive through the pass-through call, as the drive
// layer does.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/scsi/PassThrough.h"

namespace fenwix::platform::vrec::test {

// Bytes of a data sector, in the type counts of bytes are reckoned in.
constexpr size_t kSectorBytes = 2048;

// TEST UNIT READY.
inline const std::vector<uint8_t> kTur = {0x00, 0, 0, 0, 0, 0};

struct Reply {
  bool delivered = false;  // the call came back with a clean transport
  uint8_t status = 0xFF;
  uint8_t key = 0, asc = 0, ascq = 0;
  std::vector<uint8_t> sense;
  std::vector<uint8_t> data;
  PassThroughTransport transport;

  bool Good() const { return delivered && status == 0; }
  uint32_t Code() const { return uint32_t(key) << 16 | uint32_t(asc) << 8 | ascq; }
};

// Sends cdb with data out (if any) or room for `in` bytes of data in.
Reply Send(IScsiDevice& device, const std::vector<uint8_t>& cdb, const std::vector<uint8_t>& out = {}, size_t in = 0,
           uint32_t timeoutSeconds = 60);

// A new virtual drive from a preset with a blank medium in it (none when medium is empty).
std::string MakeDrive(const std::string& preset, const std::string& medium);
std::unique_ptr<IScsiDevice> Open(const std::string& folder);
// Answers the unit attention that follows an insertion.
void ClearAttention(IScsiDevice& device);

std::vector<uint8_t> Write10(int64_t lba, uint16_t blocks);
std::vector<uint8_t> Read10(int64_t lba, uint16_t blocks);
std::vector<uint8_t> Pattern(size_t sectors, uint8_t seed);
uint32_t Be(const std::vector<uint8_t>& bytes, size_t at, size_t width);

// READ DISC INFORMATION; READ TRACK INFORMATION by number; CLOSE TRACK/SESSION.
extern const std::vector<uint8_t> kDiscInfo;
std::vector<uint8_t> TrackInfo(uint8_t number);
std::vector<uint8_t> Close(uint8_t function, uint8_t track);
// A MODE SELECT(10) of page 05h with the write type, track mode, data block type and
// multisession field given.
std::vector<uint8_t> Page05(uint8_t writeType, uint8_t trackMode, uint8_t blockType, uint8_t multisession,
                            uint32_t packetSize = 0, bool fixed = false);
Reply ModeSelect(IScsiDevice& device, const std::vector<uint8_t>& data);

}  // namespace fenwix::platform::vrec::test
