#pragma once
// A stream over bytes in memory for the stream tests; it can be told to deliver fewer
// bytes than asked, as a failing device or a shrunk file would.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/streams/Stream.h"

class TTestMemoryStream : public TStream {
 public:
  TTestMemoryStream() = default;
  explicit TTestMemoryStream(std::string bytes) : FBytes(std::move(bytes)) {}
  explicit TTestMemoryStream(const std::vector<std::uint8_t>& bytes) : FBytes(bytes.begin(), bytes.end()) {}

  // Each read delivers at most this many bytes (negative: no limit).
  void SetReadLimit(int64_t limit) { FReadLimit = limit; }
  const std::string& Bytes() const { return FBytes; }

  int64_t Read(void* Buffer, int64_t Count) override {
    int64_t n = std::clamp<int64_t>(static_cast<int64_t>(FBytes.size()) - FPos, 0, Count);
    if (FReadLimit >= 0) n = std::min(n, FReadLimit);
    std::memcpy(Buffer, FBytes.data() + FPos, static_cast<size_t>(n));
    FPos += n;
    return n;
  }
  int64_t Write(const void* Buffer, int64_t Count) override {
    if (FPos + Count > static_cast<int64_t>(FBytes.size())) FBytes.resize(static_cast<size_t>(FPos + Count));
    std::memcpy(FBytes.data() + FPos, Buffer, static_cast<size_t>(Count));
    FPos += Count;
    return Count;
  }
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override {
    const int64_t base = Origin == TSeekOrigin::soBeginning ? 0 : Origin == TSeekOrigin::soCurrent ? FPos : GetSize();
    FPos = std::max<int64_t>(base + Offset, 0);
    return FPos;
  }
  int64_t GetSize() override { return static_cast<int64_t>(FBytes.size()); }
  void SetSize(int64_t NewSize) override { FBytes.resize(static_cast<size_t>(NewSize)); }

 private:
  std::string FBytes;
  int64_t FPos = 0;
  int64_t FReadLimit = -1;
};

// Bytes 0..n-1 with the value (i % 251), so that every offset is recognisable.
inline std::string Pattern(size_t n, int seed = 0) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i + static_cast<size_t>(seed)) % 251);
  return s;
}
