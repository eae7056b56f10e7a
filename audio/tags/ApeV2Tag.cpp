#include "audio/tags/ApeV2Tag.h"

#include "audio/tags/TagBytes.h"
#include "foundation/streams/Stream.h"

namespace {
constexpr int kFooterSize = 32;
constexpr uint32_t kHeaderPresent = 0x80000000u;

bool IsApeHeader(const QByteArray& b) {
  if (b.size() < kFooterSize || !b.startsWith("APETAGEX")) return false;
  TTagCursor c(b, 8);
  return c.Le32() == 2000;
}
}  // namespace

bool TAPEV2Tag::Probe(TStream& S) {
  const int64_t size = S.GetSize();
  FHaveID3V1 = size >= 128 && ReadTagBytes(S, size - 128, 3).startsWith("TAG");
  const int64_t footerPos = size - kFooterSize - (FHaveID3V1 ? 128 : 0);
  if (footerPos < 0) return false;
  const QByteArray footer = ReadTagBytes(S, footerPos, kFooterSize);
  if (!IsApeHeader(footer)) return false;
  TTagCursor c(footer, 12);
  const uint32_t tagSize = c.Le32();
  c.Skip(4);
  FHaveHeader = (c.Le32() & kHeaderPresent) != 0;
  const int64_t total = int64_t{tagSize} + (FHaveHeader ? kFooterSize : 0);
  // The tag must hold its footer and lie within the file.
  if (tagSize < kFooterSize || total > footerPos + kFooterSize || total > UINT32_MAX) return false;
  FSize = static_cast<uint32_t>(total);
  FPosition = footerPos + kFooterSize - total;
  FTagPresent = true;
  return true;
}

bool TAPEV2Tag::Decode(TStream& S) {
  const QByteArray tag = ReadTagBytes(S, FPosition, FSize);
  if (tag.size() != static_cast<qsizetype>(FSize)) return false;
  if (!IsApeHeader(FHaveHeader ? tag.left(kFooterSize) : tag.right(kFooterSize))) return false;
  const qsizetype start = FHaveHeader ? kFooterSize : 0;
  const qsizetype end = tag.size() - kFooterSize;
  TTagCursor c(tag, start);
  while (end - c.Pos() >= 9) {
    const uint32_t valueLen = c.Le32();
    c.Skip(4);  // flags
    const qsizetype keyEnd = tag.indexOf('\0', c.Pos());
    if (keyEnd < 0 || keyEnd >= end) break;
    const QByteArray key = c.Take(keyEnd - c.Pos());
    c.Skip(1);
    // A value is clipped by the tag, never allocated by its length field alone.
    if (valueLen > static_cast<uint64_t>(end - c.Pos())) break;
    AddProp(QString::fromUtf8(key).toUpper(), QString::fromUtf8(c.Take(valueLen)));
  }
  return true;
}
