#include "fuzz/AudioTagFuzz.h"

#include <algorithm>
#include <cstring>

#include "audio/tags/AudioTagParser.h"
#include "foundation/streams/Stream.h"

namespace {
// The fuzz input as a read-only stream.
class TFuzzBytesStream : public TStream {
 public:
  TFuzzBytesStream(const std::uint8_t* data, std::size_t size) : FData(data), FSize(static_cast<int64_t>(size)) {}
  int64_t Read(void* Buffer, int64_t Count) override {
    const int64_t n = std::clamp<int64_t>(FSize - FPos, 0, Count);
    if (n > 0) std::memcpy(Buffer, FData + FPos, static_cast<size_t>(n));
    FPos += n;
    return n;
  }
  int64_t Write(const void*, int64_t) override { return 0; }
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override {
    const int64_t base = Origin == TSeekOrigin::soBeginning ? 0 : Origin == TSeekOrigin::soCurrent ? FPos : FSize;
    FPos = std::max<int64_t>(base + Offset, 0);
    return FPos;
  }
  void SetSize(int64_t) override {}

 private:
  const std::uint8_t* FData;
  int64_t FSize;
  int64_t FPos = 0;
};
}  // namespace

int FuzzAudioTags(const std::uint8_t* data, std::size_t size) {
  TFuzzBytesStream s(data, size);
  TAudioTagParser parser;
  parser.ReadTags(s);
  for (const char* name : {"artist", "title", "album", "year", "settings", "genre", "comments", "track"}) {
    parser.PropAsString(name);
    parser.PropAsInt(name);
  }
  parser.PropAsDateTime("year");
  return 0;
}
