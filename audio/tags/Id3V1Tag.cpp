#include "audio/tags/Id3V1Tag.h"

#include "audio/tags/Id3Genres.h"
#include "audio/tags/TagBytes.h"
#include "foundation/streams/Stream.h"

namespace {
constexpr int kRecordSize = 128;
}

bool TId3V1Tag::Probe(TStream& S) {
  const int64_t size = S.GetSize();
  if (size < kRecordSize) return false;
  if (!ReadTagBytes(S, size - kRecordSize, 3).startsWith("TAG")) return false;
  FPosition = size - kRecordSize;
  FSize = kRecordSize;
  FTagPresent = true;
  return true;
}

bool TId3V1Tag::Decode(TStream& S) {
  const QByteArray rec = ReadTagBytes(S, FPosition, kRecordSize);
  if (rec.size() != kRecordSize) return false;
  const char* p = rec.constData();
  const auto comment28 = static_cast<uint8_t>(p[97 + 28]);
  const auto comment29 = static_cast<uint8_t>(p[97 + 29]);
  const bool v11 = (comment28 == 0 && comment29 != 0) || (comment28 == ' ' && comment29 != ' ');
  if (v11) {
    FTagFormat = TAG_ID3_1_1;
    FPriority = 2;
  }
  // The text is read as Latin-1: the record names no code page.
  AddProp("TITLE", Latin1Trimmed(rec.mid(3, 30)));
  AddProp("ARTIST", Latin1Trimmed(rec.mid(33, 30)));
  AddProp("ALBUM", Latin1Trimmed(rec.mid(63, 30)));
  AddProp("YEAR", Latin1Trimmed(rec.mid(93, 4)));
  AddProp("COMMENTS", Latin1Trimmed(rec.mid(97, v11 ? 28 : 30)));
  if (v11) AddProp("TRACK", QString::number(comment29));
  AddProp("GENRE", Id3GenreName(static_cast<uint8_t>(p[127])));
  return true;
}

namespace {
// One byte per character (Latin-1, "?" outside it), padded with spaces.
QByteArray Field(const QString& text, int length) {
  QByteArray b;
  for (QChar c : text.left(length)) b.append(c.unicode() < 256 ? static_cast<char>(c.unicode()) : '?');
  return b.leftJustified(length, ' ', true);
}
}  // namespace

bool TId3V1Tag::Encode(TStream& S) {
  QByteArray rec = "TAG" + Field(GetPropAsString("title"), 30) + Field(GetPropAsString("artist"), 30) +
                   Field(GetPropAsString("album"), 30) + Field(GetPropAsString("year"), 4);
  const int track = GetPropAsInteger("track");
  if (track > 0) {
    rec += Field(GetPropAsString("comments"), 28);
    rec += '\0';
    rec += static_cast<char>(std::min(track, 255));
  } else {
    rec += Field(GetPropAsString("comments"), 30);
  }
  const QString genre = GetPropAsString("genre").trimmed();
  bool isNumber = false;
  const int number = genre.toInt(&isNumber);
  const int index = isNumber ? number : Id3GenreIndex(genre);
  rec += static_cast<char>(index >= 0 && index <= 255 ? index : 255);
  S.Seek(0, TSeekOrigin::soEnd);
  return S.Write(rec.constData(), rec.size()) == 128;
}
