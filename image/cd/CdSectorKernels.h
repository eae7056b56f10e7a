#pragma once
// The hot loops of the sector encoder in several builds (plain, SSE2, AVX2). One of them
// is chosen once, from the processor record and FENWIX_SIMD_LEVEL, the first time a
// sector is built; the list is public so that tests and benchmarks can run every
// variant side by side.

#include <cstddef>
#include <cstdint>
#include <span>

namespace fenwix::image {

struct TCdSectorKernels {
  const char* Name;
  // EDC over n bytes, starting from 0.
  std::uint32_t (*Edc)(const std::uint8_t* data, std::size_t n);
  // Parity over the 2340 bytes from sector byte 12, into their areas (cleared first).
  void (*PParity)(std::uint8_t* sector);
  void (*QParity)(std::uint8_t* sector);
  // XORs words 32-bit words from sector byte 12 with the scrambler sequence.
  void (*Scramble)(std::uint8_t* sector, std::size_t words);
  // Exchanges the bytes of every 16-bit word of the 2352-byte sector.
  void (*Swap)(std::uint8_t* sector);
};

// Every variant this processor can run and the cap allows, the plain one first.
std::span<const TCdSectorKernels* const> CdSectorKernelVariants();

// The variant in use: the widest the processor supports.
const TCdSectorKernels& ActiveCdSectorKernels();

// Builds in their own files, compiled with their instruction sets.
extern const TCdSectorKernels kCdSectorKernelsPlain;
extern const TCdSectorKernels kCdSectorKernelsSse2;
extern const TCdSectorKernels kCdSectorKernelsAvx2;

}  // namespace fenwix::image
