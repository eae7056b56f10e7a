#include "drive/mmc/DiscStructures.h"

#include <QByteArray>
#include <QStringDecoder>

#include <algorithm>

namespace {

// The printable bytes of buf[from..to], not trimmed: pieces joined before trimming.
std::string Printable(std::span<const uint8_t> buf, size_t from, size_t to) {
  std::string out;
  for (size_t i = from; i <= to && i < buf.size(); ++i)
    if (buf[i] >= 0x20) out += char(buf[i]);
  return out;
}

}  // namespace

bool TDiscStructureReader::ReadPage(uint8_t* sense) {
  Ready();
  ZeroBuffer();
  uint8_t cdb[16] = {0xAD};
  cdb[1] = BdForm() ? 1 : 0;
  cdb[6] = Layer();
  cdb[7] = FPageNum;
  WriteBigEndianWord(cdb + 8, FAllocSize);
  FReadOk = SendDataIn(cdb, kTimeOutMs, sense);
  FSize = FReadOk ? uint16_t(std::min<uint32_t>(uint32_t(Word(0)) + 2, 0xFFFF)) : 0;
  return FReadOk;
}

std::string TDvdStructure00h::BookType() const {
  const uint8_t b = Byte(4);
  if (b >= 0xF0) return "Unknown";
  switch (b >> 4) {
    case 0: return "DVD-ROM";
    case 1: return "DVD-RAM";
    case 2: return "DVD-R";
    case 3: return "DVD-RW";
    case 9: return "DVD+RW";
    case 10: return "DVD+R";
    case 13: return "DVD+RW DL";
    case 14: return "DVD+R DL";
    default: return "Unknown";
  }
}

std::string TDvdStructure00h::ManufacturerId() const {
  return BDROM ? PrintableText(Buffer(), 104, 109) : PrintableText(Buffer(), 23, 30);
}

std::string TDvdStructure00h::MediaTypeId() const {
  return BDROM ? PrintableText(Buffer(), 110, 112) : PrintableText(Buffer(), 31, 33);
}

// Field 1 bytes 4-11, field 2 bytes 12-19 (write strategy 15-18), fields 3 to 5 from
// bytes 20, 28 and 36 (six characters each after the field byte). Field 5 continues
// the manufacturer when byte 10 is 0, else the write strategy.
std::string TDvdStructure0Eh::WriteStrategyCode() const {
  std::string s = Printable(Buffer(), 15, 18);
  if (Byte(10) != 0) s += Printable(Buffer(), 37, 42);
  return TrimBlanks(s);
}

std::string TDvdStructure0Eh::ManufacturerId() const {
  std::string s = Printable(Buffer(), 21, 26) + Printable(Buffer(), 29, 34);
  if (Byte(10) == 0) s += Printable(Buffer(), 37, 42);
  return TrimBlanks(s);
}

std::string TDvdStructure04h::Text(size_t from, size_t to) const {
  if (!FReadOk) return {};
  QByteArray bytes;
  for (size_t i = from; i <= to && Byte(i) != 0; ++i) bytes.append(char(Byte(i)));
  QStringDecoder decode("Windows-1252");
  const QString text = decode.isValid() ? decode(bytes) : QString::fromLatin1(bytes);
  return TrimBlanks(text.toStdString());
}
