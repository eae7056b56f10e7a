/*
 * Gives the tag readers block reads from a stream, a cursor for the numbers in such a block, and
 * text conversion. Reads are clipped, not refused, so callers compare the returned size or ask
 * Short() before they trust a value.
 */
#include "audio/tags/TagBytes.h"

#include <algorithm>

#include "foundation/streams/Stream.h"

// Moves the stream position. With 100 bytes in the stream, 27 bytes asked at 90 give 10.
QByteArray ReadTagBytes(TStream& S, int64_t pos, int64_t count) {
  const int64_t size = S.GetSize();
  if (pos < 0 || pos >= size || count <= 0) return {};
  const int64_t n = std::min(count, size - pos);
  QByteArray out(static_cast<qsizetype>(n), '\0');
  S.SetPosition(pos);
  out.resize(static_cast<qsizetype>(S.ReadUpTo(out.data(), n)));
  return out;
}

uint8_t TTagCursor::U8() {
  if (Left() < 1) {
    FShort = true;
    return 0;
  }
  return static_cast<uint8_t>(FBytes[FPos++]);
}

// The low byte is read in its own statement because C++ does not fix the order in which the
// operands of | are evaluated. Le32 and Le64 do the same.
uint16_t TTagCursor::Le16() {
  const uint16_t lo = U8();
  return static_cast<uint16_t>(lo | (U8() << 8));
}

uint32_t TTagCursor::Le32() {
  const uint32_t lo = Le16();
  return lo | (static_cast<uint32_t>(Le16()) << 16);
}

uint64_t TTagCursor::Le64() {
  const uint64_t lo = Le32();
  return lo | (static_cast<uint64_t>(Le32()) << 32);
}

uint32_t TTagCursor::Be(int bytes) {
  uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v = (v << 8) | U8();
  return v;
}

// A negative count gives an empty array and does not set Short.
QByteArray TTagCursor::Take(qsizetype count) {
  const qsizetype n = std::clamp<qsizetype>(count, 0, Left());
  if (n < count) FShort = true;
  QByteArray out = FBytes.mid(FPos, n);
  FPos += n;
  return out;
}

void TTagCursor::Skip(qsizetype count) {
  const qsizetype n = std::clamp<qsizetype>(count, 0, Left());
  if (n < count) FShort = true;
  FPos += n;
}

// The cast to unsigned keeps trailing letters from 0x80 up, which would be negative as signed char
// and be cut off.
QString Latin1Trimmed(const QByteArray& bytes) {
  qsizetype n = bytes.size();
  while (n > 0 && static_cast<uint8_t>(bytes[n - 1]) < 33) --n;
  return QString::fromLatin1(bytes.constData(), n);
}

// An odd last byte is ignored. A NUL does not end the text, so strings separated by one are
// joined.
QString Utf16Text(const QByteArray& bytes, bool bigEndian) {
  QString out;
  out.reserve(bytes.size() / 2);
  for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
    const auto a = static_cast<uint8_t>(bytes[i]);
    const auto b = static_cast<uint8_t>(bytes[i + 1]);
    const char16_t ch = bigEndian ? static_cast<char16_t>((a << 8) | b) : static_cast<char16_t>((b << 8) | a);
    if (ch != 0 && ch != 0xFEFF && ch != 0xFFFE) out.append(QChar(ch));
  }
  return out;
}
