#include "foundation/hashes/Hash.h"

#include <algorithm>
#include <vector>

#include "platform/base/QelError.h"

namespace {

std::string HexText(std::span<const uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (uint8_t b : bytes) {
    text.push_back(kDigits[b >> 4]);
    text.push_back(kDigits[b & 0x0F]);
  }
  return text;
}

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

void Thash::RaiseNotInitialized(const char* name) { throw EQelError(std::string(name) + " : not initialized"); }

void Thash::RaiseDigestTooSmall(const char* name) { throw EQelError(std::string(name) + " : digest buffer too small"); }

std::string Thash::DigestString() {
  std::vector<uint8_t> digest(static_cast<std::size_t>(fHashSize / 8));
  Final(digest);
  std::string text = HexText(digest);
  std::fill(digest.begin(), digest.end(), uint8_t{255});
  return text;
}

std::string Thash::ComputeHash(std::string_view Buffer) { return ComputeHash(Buffer.data(), Buffer.size()); }

std::string Thash::ComputeHash(const void* Buffer, std::size_t Size) {
  Init();
  Update(Buffer, Size);
  return DigestString();
}

bool Thash::IsCorrectHash(std::string_view Buffer, std::string_view Hash) {
  return IsCorrectHash(Buffer.data(), Buffer.size(), Hash);
}

bool Thash::IsCorrectHash(const void* Buffer, std::size_t Size, std::string_view Hash) {
  if (Hash.empty()) return false;
  std::string computed = ComputeHash(Buffer, Size);
  if (Hash.front() == '$') computed.insert(computed.begin(), '$');
  return computed.size() == Hash.size() && std::equal(computed.begin(), computed.end(), Hash.begin(),
                                                      [](char a, char b) { return UpperAscii(a) == UpperAscii(b); });
}
