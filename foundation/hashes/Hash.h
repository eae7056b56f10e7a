#pragma once
// The digest family's common interface: data is fed with Update, finished with
// Final (which burns the state) and printed as upper-case hexadecimal text.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

enum THashId : uint8_t {
  HID_NONE = 0,
  HID_HAVAL = 1,
  HID_SHA1 = 2,
  HID_RIPEMD = 3,
};

class Thash {
 public:
  virtual ~Thash() = default;
  Thash(const Thash&) = delete;
  Thash& operator=(const Thash&) = delete;

  THashId HashID() const { return fHashID; }
  // True between Init and Final or Burn.
  bool Initialized() const { return fInitialized; }
  // Digest length in bits.
  int HashSize() const { return fHashSize; }

  // Rounds the size to one the algorithm supports.
  virtual void SetHashSize(int bits) = 0;
  // Burns, then loads the initial chaining values.
  virtual void Init() = 0;
  // Zeroes the length, fill index, buffer and chaining words.
  virtual void Burn() = 0;
  // Raises EQelError "... : not initialized" without a preceding Init.
  virtual void Update(const void* Buffer, std::size_t Size) = 0;
  // Pads, writes HashSize / 8 bytes to Digest and burns. Digest must hold them.
  virtual void Final(std::span<uint8_t> Digest) = 0;

  // Feeds the bytes of an 8-bit string.
  void UpdateStr(std::string_view Buffer) { Update(Buffer.data(), Buffer.size()); }
  // Finishes the hash and gives its bytes as upper-case hex, first byte first.
  // A new Init is needed before more data.
  std::string DigestString();
  // Init, feed, DigestString.
  std::string ComputeHash(std::string_view Buffer);
  std::string ComputeHash(const void* Buffer, std::size_t Size);
  // True when Hash equals the computed text without regard to case; a Hash that
  // begins with "$" is compared with "$" + the computed text. An empty Hash is false.
  bool IsCorrectHash(std::string_view Buffer, std::string_view Hash);
  bool IsCorrectHash(const void* Buffer, std::size_t Size, std::string_view Hash);

 protected:
  Thash(THashId id, int defaultSize) : fHashID(id), fHashSize(defaultSize) {}

  // EQelError "<name> : not initialized" and "<name> : digest buffer too small".
  [[noreturn]] static void RaiseNotInitialized(const char* name);
  [[noreturn]] static void RaiseDigestTooSmall(const char* name);

  THashId fHashID;
  bool fInitialized = false;
  int fHashSize;
};

// The frame of a digest that compresses BlockSize-byte blocks into ChainWords 32-bit
// chaining words: Update gathers the fed bytes into whole blocks for
// Derived::Compress(const uint8_t* block), and Init, Burn and the digest's output are
// the same for each. Name begins the texts of its errors.
template <class Derived, std::size_t BlockSize, std::size_t ChainWords>
class TBlockHash : public Thash {
 public:
  ~TBlockHash() override { Burn(); }

  void Init() override {
    Burn();
    std::copy(fInitialChain.begin(), fInitialChain.end(), fChain.begin());
    fInitialized = true;
  }

  void Burn() override {
    fLength = 0;
    fIndex = 0;
    fBuffer.fill(0);
    fChain.fill(0);
    fInitialized = false;
  }

  void Update(const void* Buffer, std::size_t Size) override {
    if (!fInitialized) RaiseNotInitialized(fName);
    auto& self = static_cast<Derived&>(*this);
    const auto* p = static_cast<const uint8_t*>(Buffer);
    fLength += static_cast<uint64_t>(Size) * 8;
    if (fIndex > 0) {
      const std::size_t take = std::min(Size, BlockSize - fIndex);
      std::memcpy(fBuffer.data() + fIndex, p, take);
      fIndex += take;
      p += take;
      Size -= take;
      if (fIndex < BlockSize) return;
      self.Compress(fBuffer.data());
      fIndex = 0;
    }
    for (; Size >= BlockSize; p += BlockSize, Size -= BlockSize) self.Compress(p);
    if (Size > 0) std::memcpy(fBuffer.data(), p, Size);
    fIndex = Size;
  }

 protected:
  using Chain = std::array<uint32_t, ChainWords>;

  // initialChain must outlive the object (a constant of the algorithm).
  TBlockHash(THashId id, int defaultSize, const char* name, const Chain& initialChain)
      : Thash(id, defaultSize), fName(name), fInitialChain(initialChain) {}

  // Final's checks: raises without Init or when Digest cannot hold HashSize / 8 bytes;
  // the number of 32-bit words of the digest.
  std::size_t DigestWords(std::span<uint8_t> Digest) const {
    if (!fInitialized) RaiseNotInitialized(fName);
    const auto words = static_cast<std::size_t>(fHashSize / 32);
    if (Digest.size() < words * 4) RaiseDigestTooSmall(fName);
    return words;
  }

  // Final's end: the first words chaining words, little-endian, then Burn.
  void WriteDigest(std::span<uint8_t> Digest, std::size_t words) {
    for (std::size_t i = 0; i < words; ++i) StoreLE32(Digest.data() + 4 * i, fChain[i]);
    Burn();
  }

  static uint32_t LoadLE32(const uint8_t* p) {
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
  }

  static void StoreLE32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
  }

  uint64_t fLength = 0;  // bits
  std::size_t fIndex = 0;
  Chain fChain{};
  std::array<uint8_t, BlockSize> fBuffer{};

 private:
  const char* fName;
  const Chain& fInitialChain;
};
