#pragma once
// Byte access of the tag readers: reads bounded by what the stream holds, and
// little-/big-endian fields of a byte block read with their bounds checked.

#include <QByteArray>
#include <QString>
#include <cstdint>

class TStream;

// Up to count bytes at pos (fewer at the end of the stream; none outside it).
QByteArray ReadTagBytes(TStream& S, int64_t pos, int64_t count);

// A cursor over a byte block: every read past the end yields zeros and sets Short.
class TTagCursor {
 public:
  explicit TTagCursor(const QByteArray& bytes, qsizetype pos = 0) : FBytes(bytes), FPos(pos) {}
  qsizetype Pos() const { return FPos; }
  qsizetype Left() const { return FBytes.size() > FPos ? FBytes.size() - FPos : 0; }
  bool Short() const { return FShort; }
  uint8_t U8();
  uint16_t Le16();
  uint32_t Le32();
  uint64_t Le64();
  uint32_t Be(int bytes);
  // The next count bytes, clipped to what is left (Short set when clipped).
  QByteArray Take(qsizetype count);
  void Skip(qsizetype count);

 private:
  const QByteArray& FBytes;
  qsizetype FPos;
  bool FShort = false;
};

// Latin-1 text with its trailing characters below 33 removed.
QString Latin1Trimmed(const QByteArray& bytes);
// UTF-16 text of the given byte order; NUL characters and byte-order marks are dropped.
QString Utf16Text(const QByteArray& bytes, bool bigEndian);
