#pragma once
// RIPEMD-128 and RIPEMD-160 as published by their authors. The drive layer
// fingerprints mode pages and disc structures with RIPEMD-128.

#include "foundation/hashes/Hash.h"

class THash_RMD : public TBlockHash<THash_RMD, 64, 5> {
 public:
  // Initialised, 160 bits.
  THash_RMD();

  // 128 for sizes up to 128, 160 above. Init loads all five chaining words, so the
  // size may be changed at any time before data is fed.
  void SetHashSize(int bits) override;
  void Final(std::span<uint8_t> Digest) override;

 private:
  friend class TBlockHash<THash_RMD, 64, 5>;
  void Compress(const uint8_t* block);
};
