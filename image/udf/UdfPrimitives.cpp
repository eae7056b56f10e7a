/*
 * Encodes and decodes the small fields shared by UDF descriptors: tags with checksum and CRC,
 * identifiers, timestamps and compressed names. Builders write into spans the caller has sized,
 * and a tag goes on after the body it covers. Names pass through one shortening routine that
 * protects the extension, then are stored with one or two bytes a character. Times are held in UTC
 * as days and moved to local time only in the recorded form. The last functions fill and order the
 * four times of a file before they are recorded.
 */
#include "image/udf/UdfPrimitives.h"

#include <QDebug>
#include <algorithm>
#include <array>
#include <cstring>

#include "image/iso/IsoBytes.h"
#include "image/iso/RecordFields.h"

namespace {

// Entry i is the CRC of the single byte i. Bits shifted past 16 stay in r and are cut off by the
// cast; only bit 15 steers the loop. For i = 1, seven shifts give 0x8000, and the eighth folds in
// the polynomial: entry 0x1021.
constexpr std::array<std::uint16_t, 256> MakeCrcTable() {
  std::array<std::uint16_t, 256> t{};
  for (unsigned i = 0; i < 256; ++i) {
    unsigned r = i << 8;
    for (int k = 0; k < 8; ++k) r = (r & 0x8000) ? (r << 1) ^ 0x1021 : r << 1;
    t[i] = static_cast<std::uint16_t>(r);
  }
  return t;
}
constexpr auto kCrcTable = MakeCrcTable();

constexpr char kCs0Info[] = "OSTA Compressed Unicode";

// "holiday.jpeg" cut to 8: the extension with its dot takes 5, leaving 3, so "hol.jpeg". Without a
// dot, or when the extension alone would fill n, the text is simply cut at the end.
template <class Text>
Text ShortenKeeping(const Text& text, qsizetype n) {
  if (text.size() <= n) return text;
  const qsizetype dot = text.lastIndexOf('.');
  if (dot < 0 || text.size() - dot >= n) return LeftKeepingPairs(text, n);
  return LeftKeepingPairs(text, n - (text.size() - dot)) + text.mid(dot);
}

}  // namespace

std::uint16_t UdfRevisionNumber(TUDF_Revision revision) {
  switch (revision) {
    case UDF_102: return 0x0102;
    case UDF_150: return 0x0150;
    case UDF_200: return 0x0200;
    case UDF_201: return 0x0201;
    case UDF_250: return 0x0250;
    case UDF_260: return 0x0260;
    default: return 0;
  }
}

// Relies on the enumerators standing in ascending order. UDF_NONE is neither classic nor metadata,
// so code that branches on both tests needs a case for it.
bool IsUdfClassicRevision(TUDF_Revision r) { return r >= UDF_102 && r <= UDF_201; }
bool IsUdfMetadataRevision(TUDF_Revision r) { return r == UDF_250 || r == UDF_260; }

std::uint16_t UdfDescriptorCrc(std::span<const std::uint8_t> bytes) {
  std::uint16_t crc = 0;
  // The top byte of the running CRC, mixed with the input byte, picks the table entry.
  for (std::uint8_t b : bytes) crc = static_cast<std::uint16_t>((crc << 8) ^ kCrcTable[((crc >> 8) ^ b) & 0xFF]);
  return crc;
}

void BuildUdfTag(std::span<std::uint8_t> buffer, TUDF_Revision revision, std::uint16_t tagId, std::size_t length,
                 std::uint32_t location) {
  // Descriptor version 2 goes with the classic revisions and 3 with the metadata ones.
  PutLittleEndian16(buffer, tagId);
  if (IsUdfClassicRevision(revision)) {
    PutLittleEndian16(buffer.subspan(2), 2);
    PutLittleEndian16(buffer.subspan(6), 0);
  } else if (IsUdfMetadataRevision(revision)) {
    PutLittleEndian16(buffer.subspan(2), 3);
    PutLittleEndian16(buffer.subspan(6), 1);
  } else {
    PutLittleEndian16(buffer.subspan(2), 0);
  }
  buffer[5] = 0;
  // length counts the 16 tag bytes and must be at least 16, or the subtraction wraps. A 40-byte
  // descriptor gets a CRC over 24 bytes, a full sector one over 496.
  const std::size_t crcLength = std::min(length < 512 ? length - 16 : 496, buffer.size() - 16);
  PutLittleEndian16(buffer.subspan(8), UdfDescriptorCrc(buffer.subspan(16, crcLength)));
  PutLittleEndian16(buffer.subspan(10), static_cast<std::uint16_t>(crcLength));
  PutLittleEndian32(buffer.subspan(12), location);
  // The checksum adds the other 15 tag bytes, CRC and location included, so it has to be computed
  // last. Changing any tag field afterwards invalidates it.
  unsigned sum = 0;
  for (int i = 0; i < 16; ++i)
    if (i != 4) sum += buffer[i];
  buffer[4] = static_cast<std::uint8_t>(sum);
}

bool UdfTagIsValid(std::span<const std::uint8_t> src) {
  if (src.size() < 16) return false;
  unsigned sum = 0;
  for (int i = 0; i < 16; ++i)
    if (i != 4) sum += src[i];
  if (static_cast<std::uint8_t>(sum) != src[4]) return false;
  const std::size_t crcLength = GetLittleEndian16(src.subspan(10));
  // The CRC length comes from the data, so it is checked against the span before slicing.
  if (16 + crcLength > src.size()) return false;
  return UdfDescriptorCrc(src.subspan(16, crcLength)) == GetLittleEndian16(src.subspan(8));
}

// The record holds the length first, the reverse of the argument order.
void SetExtentAd(std::span<std::uint8_t> dst, std::uint32_t location, std::uint32_t length) {
  PutLittleEndian32(dst, length);
  PutLittleEndian32(dst.subspan(4), location);
}

void SetCs0Charspec(std::span<std::uint8_t> dst) {
  std::fill_n(dst.begin(), 64, 0);
  // Byte 0 stays 0, the character set type. The text follows without its terminator.
  std::memcpy(dst.data() + 1, kCs0Info, sizeof kCs0Info - 1);
}

void SetRegid(std::span<std::uint8_t> dst, const char* text, TUDF_Revision revision) {
  std::fill_n(dst.begin(), 32, 0);
  // Bytes 1 to 23 hold the text, with no terminator when it fills them; the suffix starts at 24.
  const std::size_t n = std::min<std::size_t>(std::strlen(text), 23);
  std::memcpy(dst.data() + 1, text, n);
  PutLittleEndian16(dst.subspan(24), UdfRevisionNumber(revision));
}

// UDF_NONE makes the suffix zero, as this identifier carries no UDF revision.
void SetImplementationId(std::span<std::uint8_t> dst) { SetRegid(dst, "*QelSoftware", UDF_NONE); }

void EncodeUdfTimestamp(std::span<std::uint8_t> dst, int tzMinutes, bool local, TDateTime value) {
  std::fill_n(dst.begin(), 12, 0);
  if (value == 0) return;
  // TDateTime counts days, hence 1440 minutes. 12:00 UTC with a zone of 120 is recorded as 14:00.
  const TDateTime recorded = local ? value + tzMinutes / 1440.0 : value;
  // Twelve bits of two's complement: -300 becomes 0xED4, and with type 1 in the top four bits the
  // field reads 0x1ED4.
  const std::uint16_t zone = static_cast<std::uint16_t>(tzMinutes & 0xFFF);
  PutLittleEndian16(dst, static_cast<std::uint16_t>(local ? 0x1000 | zone : zone));
  const auto f = RecordFields(recorded);
  // A time that cannot be split leaves the date zero, which DecodeUdfTimestamp answers with 0.
  if (!f) return;
  PutLittleEndian16(dst.subspan(2), static_cast<std::uint16_t>(f->year));
  dst[4] = static_cast<std::uint8_t>(f->month);
  dst[5] = static_cast<std::uint8_t>(f->day);
  dst[6] = static_cast<std::uint8_t>(f->hour);
  dst[7] = static_cast<std::uint8_t>(f->minute);
  dst[8] = static_cast<std::uint8_t>(f->second);
}

TDateTime DecodeUdfTimestamp(std::span<const std::uint8_t> src, int& tzMinutes) {
  const std::uint16_t typeAndZone = GetLittleEndian16(src);
  // Extends the sign of the 12-bit zone: 0xED4 is 3796, less 4096 gives -300.
  tzMinutes =
      (typeAndZone & 0x800) ? static_cast<int>(typeAndZone & 0xFFF) - 4096 : static_cast<int>(typeAndZone & 0xFFF);
  const int year = GetLittleEndian16(src.subspan(2));
  const int month = src[4], day = src[5], hour = src[6], minute = src[7], second = src[8];
  const int centi = src[9], hundredsMicro = src[10], micro = src[11];
  if (year < 1 || year > 3000 || month < 1 || month > 12 || day < 1 || day > 31 || hour > 24 || minute > 59 ||
      second > 59)
    return 0;
  // The three fraction bytes are regrouped: 12, 34 and 56 give 123 milliseconds here and 456
  // microseconds below, that is 0.123456 seconds.
  const int ms = centi * 10 + hundredsMicro / 10;
  const int microseconds = (hundredsMicro % 10) * 100 + micro;
  TDateTime t = EncodeDateTime(year, month, day, hour, minute, second, std::min(ms, 999));
  if (t == 0) {
    qDebug().noquote() << QString::asprintf("Invalid DT Y:%d M:%d D:%d H:%d m:%d s:%d mil:%d, micr: %d", year, month,
                                            day, hour, minute, second, ms, microseconds);
    return 0;
  }
  t += microseconds / 86400000000.0;
  // Only type 1 is local time. The zone -2047 means none was specified, so the time is then taken
  // as it stands.
  if (typeAndZone >= 0x1000 && typeAndZone < 0x2000 && tzMinutes != -2047) t -= tzMinutes / 1440.0;
  return t;
}

bool NeedsUnicodeCompression(const QString& text) {
  return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() > 0xFF; });
}

// The size before any shortening, id included: five characters take 6 bytes, or 11 when one is
// above U+00FF.
std::size_t CompressedNameSize(const QString& text) {
  if (text.isEmpty()) return 0;
  const std::size_t n = static_cast<std::size_t>(text.size());
  return std::min<std::size_t>(NeedsUnicodeCompression(text) ? 2 * n + 1 : n + 1, 1023);
}

std::size_t WriteCompressedName(std::span<std::uint8_t> buf, std::size_t n, const QString& text) {
  std::fill_n(buf.begin(), n, 0);
  if (text.isEmpty() || n == 0) return 0;
  std::size_t used = 0;
  if (NeedsUnicodeCompression(text)) {
    // One byte goes to the id and two to each character, so 255 bytes hold 127 characters.
    const QString s = ShortenKeepingExtension(text, static_cast<qsizetype>((n - 1) / 2));
    buf[0] = 16;
    for (qsizetype i = 0; i < s.size() && 2 * std::size_t(i) + 2 < n; ++i) {
      buf[1 + 2 * i] = static_cast<std::uint8_t>(s[i].unicode() >> 8);
      buf[2 + 2 * i] = static_cast<std::uint8_t>(s[i].unicode());
      used += 2;
    }
  } else {
    const QString s = ShortenKeepingExtension(text, static_cast<qsizetype>(n - 1));
    buf[0] = 8;
    for (qsizetype i = 0; i < s.size(); ++i) buf[1 + i] = static_cast<std::uint8_t>(s[i].unicode());
    used = static_cast<std::size_t>(s.size());
  }
  // used has counted only the text so far; the id byte is added here.
  return std::min(used, n - 1) + 1;
}

void WriteDString(std::span<std::uint8_t> buf, const QString& text, std::size_t n) {
  // The name gets n - 1 bytes so that the last is free for the length. An empty text leaves the
  // whole field zero.
  const std::size_t used = WriteCompressedName(buf, n - 1, text);
  buf[n - 1] = static_cast<std::uint8_t>(used);
}

QString ReadCompressedName(std::span<const std::uint8_t> src, std::size_t count) {
  count = std::min(count, src.size());
  if (count < 2) return {};
  const auto bytes = src.subspan(1, count - 1);
  QString text;
  if (src[0] == 8) {
    std::size_t n = bytes.size();
    // Drops one trailing control byte, such as a zero that was counted in the length.
    if (n > 0 && bytes[n - 1] < 32) --n;
    for (std::size_t i = 0; i < n; ++i) text += QChar(bytes[i]);
  } else if (src[0] == 16) {
    // An odd byte at the end is ignored. An id other than 8 or 16 gives an empty text.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
      text += QChar(static_cast<char16_t>(bytes[i] << 8 | bytes[i + 1]));
  }
  return text;
}

QString LeftKeepingPairs(const QString& text, qsizetype n) {
  if (n <= 0) return {};
  // A high surrogate as the last kept unit would lose its partner, so it is dropped too.
  if (n < text.size() && text[n - 1].isHighSurrogate()) --n;
  return text.left(n);
}
QByteArray LeftKeepingPairs(const QByteArray& text, qsizetype n) { return text.left(std::max<qsizetype>(n, 0)); }

QString ShortenKeepingExtension(const QString& text, qsizetype n) { return ShortenKeeping(text, n); }
QByteArray ShortenKeepingExtension(const QByteArray& text, qsizetype n) { return ShortenKeeping(text, n); }

std::uint16_t ByteSum16(std::span<const std::uint8_t> bytes) {
  unsigned sum = 0;
  for (std::uint8_t b : bytes) sum += b;
  return static_cast<std::uint16_t>(sum);
}

QString DosTimeHex(TDateTime value) {
  // A time that cannot be split becomes 1 January 1980, "00210000".
  const TRecordFields f = RecordFields(value).value_or(TRecordFields{1980, 1, 1, 0, 0, 0});
  const std::uint32_t packed = (static_cast<std::uint32_t>(f.year - 1980) & 0x7F) << 25 |
                               static_cast<std::uint32_t>(f.month) << 21 | static_cast<std::uint32_t>(f.day) << 16 |
                               static_cast<std::uint32_t>(f.hour) << 11 | static_cast<std::uint32_t>(f.minute) << 5 |
                               static_cast<std::uint32_t>(f.second / 2);
  return QString::asprintf("%08X", packed);
}

void InitMediaTimesNow(TOn_Media_File_Time& t) {
  // Biais is added to UTC, the opposite sign to TimeZoneBias.
  t.Biais = -TimeZoneBias();
  const TDateTime now = NowUtc();
  t.Creation_time = t.Access_time = t.modification_time = t.attributes_time = now;
}

void SetAllMediaTimes(TOn_Media_File_Time& t, TDateTime value) {
  t.Creation_time = t.Access_time = t.modification_time = value;
  t.attributes_time = t.Creation_time;
}

bool NormaliseMediaTimes(TOn_Media_File_Time& t) {
  // The clock only when a time is missing: reading it converts through the local zone.
  if (t.Creation_time <= 0 || t.Access_time <= 0) {
    const TDateTime now = NowUtc();
    if (t.Creation_time <= 0) t.Creation_time = now;
    if (t.Access_time <= 0) t.Access_time = now;
  }
  // Must follow the block above, because the creation time it copies has to be filled by then.
  if (t.modification_time <= 0) t.modification_time = t.Creation_time;
  if (t.attributes_time <= 0) t.attributes_time = t.Creation_time;
  const TDateTime earliest = std::min({t.Creation_time, t.Access_time, t.modification_time, t.attributes_time});
  // Filling gaps alone does not count as a move. A creation on 5 March with a modification on 1
  // March becomes 1 March and answers true.
  if (earliest == t.Creation_time) return false;
  t.Creation_time = earliest;
  return true;
}
