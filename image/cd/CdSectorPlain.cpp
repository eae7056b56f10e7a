// Reference build of the hot loops: scalar code through the tables.

#include "image/cd/CdSectorKernels.h"
#include "image/cd/CdSectorTables.h"

namespace fenwix::image {
namespace {

using namespace cdtables;

// Accumulators for every code word at once, so that each table lookup depends only on
// the previous step of its own code word.
inline void PutCheckRows(const std::uint8_t* acc, const std::uint8_t* sum, std::size_t n, std::uint8_t* first,
                         std::uint8_t* second) {
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t a = kParity.FromAcc[acc[i]] ^ kParity.FromSum[sum[i]];
    first[i] = a;
    second[i] = sum[i] ^ a;
  }
}

// Column c of the 26 x 86-byte matrix from byte 12: 24 data bytes, then the P bytes.
void PParityPlain(std::uint8_t* sector) {
  const std::uint8_t* base = sector + kParityBase;
  std::uint8_t acc[kPRowBytes] = {}, sum[kPRowBytes] = {};
  for (std::size_t row = 0; row < kPDataRows; ++row) {
    const std::uint8_t* d = base + row * kPRowBytes;
    for (std::size_t c = 0; c < kPRowBytes; ++c) {
      acc[c] = kParity.TimesAlpha[acc[c]] ^ d[c];
      sum[c] ^= d[c];
    }
  }
  PutCheckRows(acc, sum, kPRowBytes, sector + kPArea, sector + kPArea + kPRowBytes);
}

// Diagonal j of a plane takes word (44k + 43j) mod 1118 for k = 0..42, which is row
// (k + j) mod 26 of column k; its check bytes are Q words j and j + 26.
void QParityPlain(std::uint8_t* sector) {
  const std::uint8_t* base = sector + kParityBase;
  std::uint8_t acc[kQDiagonalBytes] = {}, sum[kQDiagonalBytes] = {};
  for (std::size_t k = 0; k < kQDataLength; ++k) {
    std::size_t row = k % kQRows;
    for (std::size_t j = 0; j < kQRows; ++j) {
      const std::uint8_t* word = base + row * kPRowBytes + 2 * k;
      acc[2 * j] = kParity.TimesAlpha[acc[2 * j]] ^ word[0];
      acc[2 * j + 1] = kParity.TimesAlpha[acc[2 * j + 1]] ^ word[1];
      sum[2 * j] ^= word[0];
      sum[2 * j + 1] ^= word[1];
      row = row + 1 == kQRows ? 0 : row + 1;
    }
  }
  PutCheckRows(acc, sum, kQDiagonalBytes, sector + kQArea, sector + kQArea + kQDiagonalBytes);
}

void ScramblePlain(std::uint8_t* sector, std::size_t words) {
  for (std::size_t i = 12; i < 12 + 4 * words; ++i) sector[i] ^= kScrambler[i];
}

void SwapPlain(std::uint8_t* sector) {
  for (std::size_t i = 0; i < 2352; i += 2) {
    const std::uint8_t t = sector[i];
    sector[i] = sector[i + 1];
    sector[i + 1] = t;
  }
}

}  // namespace

const TCdSectorKernels kCdSectorKernelsPlain = {"plain",      EdcSliced,     PParityPlain,
                                                QParityPlain, ScramblePlain, SwapPlain};

}  // namespace fenwix::image
