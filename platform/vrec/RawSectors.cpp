#include "platform/vrec/RawSectors.h"

#include <algorithm>
#include <cstring>

#include "image/cd/CdSector.h"

namespace fenwix::platform::vrec {

void EncodeMode1Sector(std::span<const uint8_t> user, int64_t lba, std::span<uint8_t> raw) {
  std::fill(raw.begin(), raw.end(), uint8_t(0));
  std::copy_n(user.begin(), std::min<size_t>(user.size(), 2048), raw.begin() + 16);
  BuildRawSector(TRawSector(raw.data(), kRawSectorSize), kCdSectorMode1, int32_t(lba + 150));
}

bool CheckMode1Sector(std::span<const uint8_t> raw, int64_t lba, bool scrambled) {
  if (raw.size() < kRawSize) return false;
  std::vector<uint8_t> sector(raw.begin(), raw.begin() + kRawSize);
  if (scrambled) ScrambleSector(sector);
  static const uint8_t kSync[12] = {0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0};
  if (std::memcmp(sector.data(), kSync, 12) != 0) return false;
  std::vector<uint8_t> expected(kRawSize);
  WriteRawSectorHeader(TRawSector(expected.data(), kRawSectorSize), kCdSectorMode1, int32_t(lba + 150));
  if (std::memcmp(sector.data() + 12, expected.data() + 12, 4) != 0) return false;
  uint32_t edc = RawSectorEdc(sector, 0, 2064);
  uint32_t stored = uint32_t(sector[2064]) | uint32_t(sector[2065]) << 8 | uint32_t(sector[2066]) << 16 |
                    uint32_t(sector[2067]) << 24;
  return edc == stored;
}

void ScrambleSector(std::span<uint8_t> raw) {
  ScrambleRawSector(TRawSector(raw.data(), kRawSectorSize), false, kRawSize);
}

namespace {

// CRC-16 of the Q sub-channel: polynomial x^16 + x^12 + x^5 + 1, stored inverted.
uint16_t QCrc(const uint8_t* data, size_t n) {
  uint16_t crc = 0;
  for (size_t i = 0; i < n; ++i) {
    crc ^= uint16_t(data[i] << 8);
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x8000) ? uint16_t(crc << 1 ^ 0x1021) : uint16_t(crc << 1);
  }
  return uint16_t(~crc);
}

}  // namespace

std::vector<uint8_t> SubchannelQ(int64_t lba, int trackNumber, int64_t trackStart, bool audio) {
  std::vector<uint8_t> q(12, 0);
  q[0] = audio ? 0x01 : 0x41;
  q[1] = ToBcd(trackNumber);
  q[2] = 0x01;
  LbaToBcdMsf(int32_t(lba - trackStart), q[3], q[4], q[5]);
  LbaToBcdMsf(int32_t(lba + 150), q[7], q[8], q[9]);
  uint16_t crc = QCrc(q.data(), 10);
  q[10] = uint8_t(crc >> 8);
  q[11] = uint8_t(crc);
  return q;
}

std::vector<uint8_t> SubchannelRawPW(const std::vector<uint8_t>& q) {
  std::vector<uint8_t> out(96, 0);
  for (size_t i = 0; i < 96; ++i)
    if (q[i / 8] & (0x80 >> (i % 8))) out[i] = 0x40;
  return out;
}

}  // namespace fenwix::platform::vrec
