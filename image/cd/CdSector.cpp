#include "image/cd/CdSector.h"

#include <algorithm>
#include <cstring>

#include "image/cd/CdSectorKernels.h"
#include "image/cd/CdSectorTables.h"

namespace {

constexpr std::int32_t kFramesIn100Minutes = 450000;

constexpr std::uint8_t kSync[12] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};

const fenwix::image::TCdSectorKernels& Kernels() { return fenwix::image::ActiveCdSectorKernels(); }

void PutEdc(std::uint8_t* at, std::uint32_t edc) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(edc >> (8 * i));
}

}  // namespace

std::uint8_t ToBcd(int value) {
  const auto low = static_cast<std::uint8_t>(value & 0xFF);
  if (low >= 100) return low;
  return static_cast<std::uint8_t>((low / 10) << 4 | (low % 10));
}

void LbaToBcdMsf(std::int32_t address, std::uint8_t& minute, std::uint8_t& second, std::uint8_t& frame) {
  // An address further back than 100 minutes wraps again rather than going negative.
  if (address < 0) address = address % kFramesIn100Minutes + kFramesIn100Minutes;
  frame = ToBcd(address % 75);
  second = ToBcd((address / 75) % 60);
  minute = ToBcd(address / 4500);
}

std::uint32_t RawSectorEdc(std::span<const std::uint8_t> data, std::size_t start, std::size_t end) {
  end = std::min(end, data.size());
  if (start >= end) return 0;
  return Kernels().Edc(data.data() + start, end - start);
}

void WriteRawSectorHeader(TRawSector sector, int kind, std::int32_t address) {
  LbaToBcdMsf(address, sector[12], sector[13], sector[14]);
  sector[15] = static_cast<std::uint8_t>(kind == kCdSectorMode0 ? 0 : kind == kCdSectorMode1 ? 1 : 2);
}

void RawSectorPParity(TRawSector sector) { Kernels().PParity(sector.data()); }

void RawSectorQParity(TRawSector sector) { Kernels().QParity(sector.data()); }

std::int64_t BuildRawSector(TRawSector sector, int kind, std::int32_t address) {
  std::uint8_t* s = sector.data();
  std::memcpy(s, kSync, sizeof kSync);
  const auto& k = Kernels();
  switch (kind) {
    case kCdSectorMode0:
      std::memset(s + 12, 0, kRawSectorSize - 12);
      WriteRawSectorHeader(sector, kind, address);
      return 0;
    case kCdSectorMode1: {
      WriteRawSectorHeader(sector, kind, address);
      const std::uint32_t edc = k.Edc(s, 2064);
      PutEdc(s + 2064, edc);
      std::memset(s + 2068, 0, 8);
      k.PParity(s);
      k.QParity(s);
      return edc;
    }
    case kCdSectorMode2Formless: WriteRawSectorHeader(sector, kind, address); return 0;
    case kCdSectorMode2Form1: {
      const std::uint32_t edc = k.Edc(s + 16, 2072 - 16);
      PutEdc(s + 2072, edc);
      // The parity of Form 1 is taken with the header zero.
      std::memset(s + 12, 0, 4);
      k.PParity(s);
      k.QParity(s);
      WriteRawSectorHeader(sector, kind, address);
      return edc;
    }
    case kCdSectorMode2Form2: {
      WriteRawSectorHeader(sector, kind, address);
      const std::uint32_t edc = k.Edc(s + 16, 2348 - 16);
      PutEdc(s + 2348, edc);
      return edc;
    }
    default: return -1;
  }
}

void ScrambleRawSector(TRawSector sector, bool swap, std::size_t length) {
  length = std::min(length, kRawSectorSize);
  if (length < 16) return;
  const auto& k = Kernels();
  k.Scramble(sector.data(), (length - 12) / 4);
  if (swap) k.Swap(sector.data());
}
