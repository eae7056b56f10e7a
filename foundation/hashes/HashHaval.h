#pragma once
// HAVAL (version 1) with five passes, 128 to 256 bits, as published by its authors.

#include <array>

#include "foundation/hashes/Hash.h"

class THash_haval : public Thash {
 public:
  // Initialised, 256 bits.
  THash_haval();
  ~THash_haval() override;

  // 128, 160, 192, 224 for sizes up to each, 256 above.
  void SetHashSize(int bits) override;
  void Init() override;
  void Burn() override;
  void Update(const void* Buffer, std::size_t Size) override;
  void Final(std::span<uint8_t> Digest) override;

 private:
  void Compress(const uint8_t* block);
  void Fold();

  uint64_t fLength = 0;  // bits
  std::size_t fIndex = 0;
  std::array<uint32_t, 8> fChain{};
  std::array<uint8_t, 128> fBuffer{};
};
