#include "audio/tags/AsfTag.h"

#include <cstring>

#include "audio/tags/AsfAttributes.h"
#include "audio/tags/TagBytes.h"
#include "foundation/streams/Stream.h"
#include "foundation/system/DateTime.h"
#include "foundation/system/TextHelpers.h"

namespace {
// GUIDs as they lie in the file (first three fields little-endian).
constexpr uint8_t kHeaderGuid[16] = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                     0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
constexpr uint8_t kExtendedContentGuid[16] = {0x40, 0xA4, 0xD0, 0xD2, 0x07, 0xE3, 0xD2, 0x11,
                                              0x97, 0xF0, 0x00, 0xA0, 0xC9, 0x5E, 0xA8, 0x50};
constexpr int kObjectHeader = 24;  // GUID and 64-bit size

bool IsGuid(const QByteArray& bytes, qsizetype pos, const uint8_t (&guid)[16]) {
  return bytes.size() >= pos + 16 && std::memcmp(bytes.constData() + pos, guid, 16) == 0;
}

QString GuidValue(TTagCursor& c) {
  TGuid g;
  g.D1 = c.Le32();
  g.D2 = c.Le16();
  g.D3 = c.Le16();
  for (uint8_t& b : g.D4) b = c.U8();
  return GuidToText(g);
}

// A FILETIME span as "hh:nn:ss.zzz" of the date-time it makes.
QString DurationText(uint64_t ticks) {
  const uint64_t ms = ticks / 10000;
  return QString::asprintf("%02u:%02u:%02u.%03u", static_cast<unsigned>((ms / 3600000) % 24),
                           static_cast<unsigned>((ms / 60000) % 60), static_cast<unsigned>((ms / 1000) % 60),
                           static_cast<unsigned>(ms % 1000));
}
}  // namespace

bool TAsfTag::Probe(TStream& S) {
  const int64_t fileSize = S.GetSize();
  const QByteArray head = ReadTagBytes(S, 0, 30);
  if (head.size() < 30 || !IsGuid(head, 0, kHeaderGuid)) return false;
  TTagCursor hc(head, 16);
  const uint64_t headerSize = hc.Le64();
  // Children follow the object count and two reserved bytes; the walk ends at the
  // header's end or the file's, and at any child too small to be an object.
  const int64_t end = static_cast<int64_t>(std::min<uint64_t>(headerSize, static_cast<uint64_t>(fileSize)));
  int64_t pos = 30;
  while (end - pos >= kObjectHeader) {
    const QByteArray obj = ReadTagBytes(S, pos, kObjectHeader + 2);
    if (obj.size() < kObjectHeader) break;
    TTagCursor c(obj, 16);
    const uint64_t size = c.Le64();
    if (size < kObjectHeader || size > static_cast<uint64_t>(end - pos)) break;
    if (IsGuid(obj, 0, kExtendedContentGuid)) {
      FPosition = pos;
      FSize = static_cast<uint32_t>(std::min<uint64_t>(size, UINT32_MAX));
      FTagPresent = c.Le16() != 0;
      return FTagPresent;
    }
    pos += static_cast<int64_t>(size);
  }
  return false;
}

bool TAsfTag::Decode(TStream& S) {
  const QByteArray obj = ReadTagBytes(S, FPosition, FSize);
  if (!IsGuid(obj, 0, kExtendedContentGuid)) return false;
  TTagCursor c(obj, kObjectHeader);
  const uint16_t count = c.Le16();
  for (uint16_t i = 0; i < count && !c.Short(); ++i) {
    const uint16_t nameLen = c.Le16();
    const QString name = Utf16Text(c.Take(nameLen), false);
    const uint16_t type = c.Le16();
    const uint16_t valueLen = c.Le16();
    if (c.Short()) break;
    const QByteArray raw = c.Take(valueLen);
    TTagCursor v(raw);
    QString value;
    QByteArray block;
    switch (type) {
      case 0:
        value = TrimControls(Utf16Text(raw, false));
        break;
      case 1:
        value = QString::asprintf("[%d bytes of binary data]", static_cast<int>(raw.size()));
        block = raw;
        break;
      case 2:
        value = (raw.size() >= 4 ? v.Le32() : raw.size() >= 2 ? v.Le16() : v.U8()) ? "TRUE" : "FALSE";
        break;
      case 3:
        value = QString::number(v.Le32());
        break;
      case 4: {
        const uint64_t q = v.Le64();
        if (name == u"WM/EncodingTime")
          value = DateTimeToQDateTime(FileTimeToDateTimeSafe(q)).toString("yyyy-MM-dd hh:mm:ss");
        else if (name == u"Duration")
          value = DurationText(q);
        else
          value = QString::number(static_cast<int64_t>(q));
        break;
      }
      case 5:
        value = QString::number(v.Le16());
        break;
      case 6:
        value = GuidValue(v);
        break;
      default:
        value = QString::asprintf("<unknown value format, length %d>", static_cast<int>(valueLen));
        break;
    }
    AddProp(name, value, std::move(block));
  }
  return true;
}

QString TAsfTag::GetPropAsString(const QString& Name) const {
  QString v = TAudioTag::GetPropAsString(Name);
  if (!v.isEmpty()) return v;
  const QString wma = WmaAttributeName(Name.toUpper().trimmed());
  return wma.isEmpty() ? QString() : TAudioTag::GetPropAsString(wma);
}
