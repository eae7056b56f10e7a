#pragma once
// RIPEMD-128 and RIPEMD-160 as published by their authors. The drive layer
// fingerprints mode pages and disc structures with RIPEMD-128.

#include <array>

#include "foundation/hashes/Hash.h"

class THash_RMD : public Thash {
 public:
  // Initialised, 160 bits.
  THash_RMD();
  ~THash_RMD() override;

  // 128 for sizes up to 128, 160 above. Init loads all five chaining words, so the
  // size may be changed at any time before data is fed.
  void SetHashSize(int bits) override;
  void Init() override;
  void Burn() override;
  void Update(const void* Buffer, std::size_t Size) override;
  void Final(std::span<uint8_t> Digest) override;

 private:
  void Compress(const uint8_t* block);

  uint64_t fLength = 0;  // bits
  std::size_t fIndex = 0;
  std::array<uint32_t, 5> fChain{};
  std::array<uint8_t, 64> fBuffer{};
};
