#pragma once
// HAVAL (version 1) with five passes, 128 to 256 bits, as published by its authors.

#include "foundation/hashes/Hash.h"

class THash_haval : public TBlockHash<THash_haval, 128, 8> {
 public:
  // Initialised, 256 bits.
  THash_haval();

  // 128, 160, 192, 224 for sizes up to each, 256 above.
  void SetHashSize(int bits) override;
  void Final(std::span<uint8_t> Digest) override;

 private:
  friend class TBlockHash<THash_haval, 128, 8>;
  void Compress(const uint8_t* block);
  void Fold();
};
