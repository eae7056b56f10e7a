#include "audio/tags/FlacTag.h"

#include "audio/tags/TagBytes.h"
#include "foundation/streams/Stream.h"

namespace {
constexpr int kVorbisCommentBlock = 4;
}

bool TFlacTag::Probe(TStream& S) {
  if (!ReadTagBytes(S, 0, 4).startsWith("fLaC")) return false;
  const int64_t size = S.GetSize();
  int64_t pos = 4;
  while (pos + 4 <= size) {
    const QByteArray h = ReadTagBytes(S, pos, 4);
    TTagCursor c(h);
    const uint8_t first = c.U8();
    const uint32_t length = c.Be(3);
    if ((first & 0x7F) == kVorbisCommentBlock) {
      FPosition = pos;
      FSize = length + 4;
      FTagPresent = true;
      return true;
    }
    if (first & 0x80) break;
    pos += 4 + length;
  }
  return false;
}

bool TFlacTag::Decode(TStream& S) {
  const QByteArray block = ReadTagBytes(S, FPosition, FSize);
  TTagCursor c(block);
  if ((c.U8() & 0x7F) != kVorbisCommentBlock) return false;
  c.Skip(3);
  const uint32_t vendorLen = c.Le32();
  const QByteArray vendor = c.Take(vendorLen);
  if (!vendor.isEmpty()) AddProp("VENDOR_STRING", QString::fromUtf8(vendor));
  const uint32_t count = c.Le32();
  for (uint32_t i = 0; i < count && !c.Short(); ++i) {
    const uint32_t len = c.Le32();
    if (c.Short() || len == 0 || len > c.Left()) break;
    AddLine(QString::fromUtf8(c.Take(len)));
  }
  return true;
}
