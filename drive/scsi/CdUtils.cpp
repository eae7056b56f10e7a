#include "drive/scsi/CdUtils.h"

#include <array>
#include <cmath>
#include <cstring>

namespace {

constexpr int kRawSector = 2352;
constexpr int kSyncSize = 12;
constexpr int kLeadInWrap = 450'000;
constexpr int kLastProgramFrame = 405'000;
constexpr int kMsfLbaOffset = 150;

// The 2340-byte sequence of the 15-bit register x^15 + x + 1, preset to 1, LSB first,
// packed little-endian as 585 words so a sector is processed a word at a time.
std::array<uint32_t, 585> MakeScrambleTable() {
  std::array<uint8_t, kRawSector - kSyncSize> bytes{};
  uint16_t reg = 1;
  for (uint8_t& b : bytes) {
    uint8_t v = 0;
    for (int bit = 0; bit < 8; ++bit) {
      v |= uint8_t((reg & 1) << bit);
      const uint16_t feedback = (reg ^ (reg >> 1)) & 1;
      reg = uint16_t((reg >> 1) | (feedback << 14));
    }
    b = v;
  }
  std::array<uint32_t, 585> words{};
  std::memcpy(words.data(), bytes.data(), bytes.size());
  return words;
}

const std::array<uint32_t, 585>& ScrambleTable() {
  static const std::array<uint32_t, 585> table = MakeScrambleTable();
  return table;
}

int Bcd(uint8_t v) { return (v >> 4) * 10 + (v & 0x0F); }

int Wrap(int frames) { return frames > kLastProgramFrame ? frames - kLeadInWrap : frames; }

// Round to nearest, halves to even (the FPU's default mode).
int RoundEven(double v) { return int(std::nearbyint(v)); }

}  // namespace

int MsfToFrames(const uint8_t* msf) {
  const int frames = (msf[0] * 60 + msf[1]) * 75 + msf[2];
  if (frames == (255 * 60 + 255) * 75 + 255) return -1;
  return Wrap(frames);
}

int BcdMsfToFrames(const uint8_t* msf) { return Wrap((Bcd(msf[0]) * 60 + Bcd(msf[1])) * 75 + Bcd(msf[2])); }

int MsfFramesToLba(int frames) { return frames < 0 ? frames : frames - kMsfLbaOffset; }

void FramesToMsf(int frames, uint8_t& m, uint8_t& s, uint8_t& f) {
  if (frames < 0) frames += kLeadInWrap;
  f = uint8_t(frames % 75);
  s = uint8_t((frames / 75) % 60);
  m = uint8_t(frames / 4500);
}

void ScrambleSector(uint8_t* sector) {
  const auto& table = ScrambleTable();
  uint8_t* p = sector + kSyncSize;
  for (uint32_t word : table) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    v ^= word;
    std::memcpy(p, &v, 4);
    p += 4;
  }
}

bool FindRawSectorSync(const uint8_t* raw, int& offset, int& address, uint8_t& mode) {
  static constexpr uint8_t kSync[kSyncSize] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
  static constexpr uint8_t kHeaderScramble[4] = {0x01, 0x80, 0x00, 0x60};
  for (int at = 0; at <= kRawSector - 16; ++at) {
    if (std::memcmp(raw + at, kSync, kSyncSize) != 0) continue;
    uint8_t header[4];
    for (int i = 0; i < 4; ++i) header[i] = raw[at + kSyncSize + i] ^ kHeaderScramble[i];
    offset = at;
    address = (Bcd(header[0]) * 60 + Bcd(header[1])) * 75 + Bcd(header[2]);
    mode = header[3];
    return true;
  }
  return false;
}

void DeinterleaveSubchannel(const uint8_t* src, uint8_t* dst) {
  uint8_t copy[96];
  std::memcpy(copy, src, 96);
  std::memset(dst, 0, 96);
  for (int i = 0; i < 96; ++i) {
    const int k = i / 8;
    const int j = i % 8;
    for (int channel = 0; channel < 8; ++channel)
      if (copy[i] & (0x80 >> channel)) dst[channel * 12 + k] |= uint8_t(0x80 >> j);
  }
}

int KbpsToSpeedFactor(uint16_t kbps, float divisor) {
  if (kbps == 0xFFFF) return -1;
  return RoundEven(float(kbps) / divisor);
}

int SpeedFactorToKbps(int factor, float divisor) {
  if (factor < 0 || factor > 254) return factor | 0xFFFF;
  return RoundEven(float(factor) * divisor);
}

int CdSpeedFactor(uint16_t kbps) {
  if (kbps == 0xFFFF) return 0;
  static constexpr float kDivisors[] = {176.4f, 173.125f, 168.75f, 166.2f};
  for (float divisor : kDivisors) {
    const float q = float(kbps) / divisor;
    const double whole = std::nearbyint(q);
    if (std::nearbyint(double(q) * 10.0) / 10.0 == whole) return int(whole);
  }
  return 0;
}
