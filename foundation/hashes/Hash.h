#pragma once
// The digest family's common interface: data is fed with Update, finished with
// Final (which burns the state) and printed as upper-case hexadecimal text.

#include <cstddef>
#include <cstdint>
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

  THashId fHashID;
  bool fInitialized = false;
  int fHashSize;
};
