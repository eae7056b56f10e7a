/*
 * Turns lists of lines into bytes and back, and fields into text that can stand between TAB and
 * "|" and back. Writing escapes the fields first and encodes the joined lines last; reading goes
 * the other way, with ParseFileListLine splitting a line at its raw separators before it unescapes
 * the parts. Escaping and unescaping share EscapeAt and BlankCodeAt, so both agree on what counts
 * as a code, and a change to either helper changes both directions.
 */
#include "apps/manager/project/ProjectFileText.h"

#include <QDir>
#include <QStringDecoder>
#include <QStringEncoder>
#include <iconv.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "image/read/SourceListLine.h"

namespace {

constexpr char kUtf8Bom[] = "\xEF\xBB\xBF";

// Windows-1252 through the system's converter; nothing when a character does not fit.
std::optional<QByteArray> ToWindows1252(const QString& text) {
  const iconv_t cd = ::iconv_open("WINDOWS-1252", "UTF-16LE");
  if (reinterpret_cast<std::intptr_t>(cd) == -1) return std::nullopt;
  QByteArray in(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
  // The code page takes one byte per character, so a byte for each UTF-16 unit is enough and the
  // rest is slack; what iconv leaves unused is cut off below.
  QByteArray out(text.size() + 16, '\0');
  char* src = in.data();
  size_t srcLeft = static_cast<size_t>(in.size());
  char* dst = out.data();
  size_t dstLeft = static_cast<size_t>(out.size());
  const size_t r = ::iconv(cd, &src, &srcLeft, &dst, &dstLeft);
  ::iconv_close(cd);
  if (r == static_cast<size_t>(-1) || srcLeft != 0) return std::nullopt;
  out.truncate(out.size() - static_cast<qsizetype>(dstLeft));
  return out;
}

// Bytes the code page leaves unassigned read as Latin-1, so nothing is dropped.
QString FromWindows1252(const QByteArray& bytes) {
  static constexpr char16_t kHigh[32] = {0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                         0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D,   0x017D, 0x8F,
                                         0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                         0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};
  QString s(bytes.size(), Qt::Uninitialized);
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    // Outside 0x80 to 0x9F the byte is its own code point: 0xE9 becomes U+00E9.
    s[i] = QChar(b >= 0x80 && b < 0xA0 ? kHigh[b - 0x80] : char16_t{b});
  }
  return s;
}

struct TEscape {
  QChar ch;
  const char* code;
};
// The percent sign is in the table too, so that a name holding "%7C" can be written as "%257C" and
// come back unchanged.
constexpr TEscape kEscapes[] = {{u'\t', "09"}, {u'\n', "0A"}, {u'\r', "0D"}, {u'|', "7C"}, {u'%', "25"}};

// The character of the escape at text[at] ("%" and two digits), or nothing.
std::optional<QChar> EscapeAt(const QString& text, qsizetype at) {
  if (text[at] != QLatin1Char('%') || at + 3 > text.size()) return std::nullopt;
  const QStringView code = QStringView(text).mid(at + 1, 2);
  for (const TEscape& e : kEscapes)
    if (code.compare(QLatin1String(e.code), Qt::CaseInsensitive) == 0) return e.ch;
  return std::nullopt;
}

struct TBlankCode {
  QChar ch;
  qsizetype length;
};

// Hex digits only: Qt's number parsing would take blanks and signs as well.
std::optional<ushort> HexAt(const QString& text, qsizetype at, qsizetype digits) {
  if (at + digits > text.size()) return std::nullopt;
  ushort v = 0;
  for (qsizetype i = at; i < at + digits; ++i) {
    const char16_t c = text[i].unicode(), lower = c | 0x20;
    const int d = c >= u'0' && c <= u'9' ? c - u'0' : lower >= u'a' && lower <= u'f' ? lower - u'a' + 10 : -1;
    if (d < 0) return std::nullopt;
    v = static_cast<ushort>(v * 16 + d);
  }
  return v;
}

// A blank written as "%" and two hex digits, or "%u" and four above U+00FF. Readers
// that trim fields would drop a plain blank at either end, so those are written this
// way; inside a field the same text is the name's own.
std::optional<TBlankCode> BlankCodeAt(const QString& text, qsizetype at) {
  if (text[at] != QLatin1Char('%')) return std::nullopt;
  if (at + 1 < text.size() && (text[at + 1] == QLatin1Char('u') || text[at + 1] == QLatin1Char('U')))
    if (const auto v = HexAt(text, at + 2, 4); v && QChar(*v).isSpace()) return TBlankCode{QChar(*v), 6};
  if (const auto v = HexAt(text, at + 1, 2); v && QChar(*v).isSpace()) return TBlankCode{QChar(*v), 3};
  return std::nullopt;
}

// A plain blank gives %20, U+00A0 gives %A0 and U+3000 gives %u3000; the fixed widths tell
// BlankCodeAt where a code ends.
QString BlankCode(QChar c) {
  const bool wide = c.unicode() > 0xFF;
  return (wide ? QStringLiteral("%u") : QStringLiteral("%")) +
         QString::number(c.unicode(), 16).rightJustified(wide ? 4 : 2, QLatin1Char('0')).toUpper();
}

struct TFieldToken {
  QChar ch;
  qsizetype at, length;
  bool coded;      // one of the fixed escapes: read as its character anywhere
  bool blankCode;  // a blank written as a code: read as one only at the ends of a field
};

// The fixed escapes are tried first, so %09 is a coded character everywhere and also counts as a
// blank when UnescapeListField looks for the runs at the ends.
std::vector<TFieldToken> FieldTokens(const QString& field) {
  std::vector<TFieldToken> tokens;
  for (qsizetype i = 0; i < field.size();) {
    if (const auto c = EscapeAt(field, i)) {
      tokens.push_back({*c, i, 3, true, c->isSpace()});
    } else if (const auto b = BlankCodeAt(field, i)) {
      tokens.push_back({b->ch, i, b->length, false, true});
    } else {
      tokens.push_back({field[i], i, 1, false, false});
    }
    i += tokens.back().length;
  }
  return tokens;
}

}  // namespace

// One character outside Windows-1252 moves the whole file to UTF-8; the mark is what tells
// DecodeProjectFileText which of the two it has.
QByteArray EncodeProjectFileText(const QStringList& lines) {
  const QString text = lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
  if (const auto ansi = ToWindows1252(text)) return *ansi;
  return QByteArray(kUtf8Bom) + text.toUtf8();
}

QStringList DecodeProjectFileText(const QByteArray& bytes) {
  QString text;
  if (bytes.startsWith(kUtf8Bom)) {
    text = QString::fromUtf8(bytes.mid(3));
  } else if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
    QStringDecoder decode(bytes.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
    text = decode(bytes.mid(2));
  } else {
    text = FromWindows1252(bytes);
  }
  // CR LF goes first: replacing lone CRs first would turn each pair into two line ends and add
  // empty lines.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  QStringList lines = text.split(QLatin1Char('\n'));
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  return lines;
}

// A field of blanks alone is written wholly by the first loop, as end then stays at the field's
// size. A blank followed by a|b becomes %20a%7Cb.
QString EscapeListField(const QString& field) {
  qsizetype begin = 0, end = field.size();
  while (begin < end && field[begin].isSpace()) ++begin;
  while (end > begin && field[end - 1].isSpace()) --end;
  QString out;
  out.reserve(field.size());
  for (qsizetype i = 0; i < begin; ++i) out += BlankCode(field[i]);
  for (qsizetype i = begin; i < end; ++i) {
    const QChar c = field[i];
    if (c == QLatin1Char('%')) {
      // Written %25 where it would read as an escape: anywhere for the fixed ones, next
      // to the ends for a blank's code.
      const auto blank = BlankCodeAt(field, i);
      // The name %20x is written %2520x, as a reader would take its start for a blank, while
      // My%20File is left alone because its code touches neither end.
      const bool atEdge = blank && (i == begin || i + blank->length == end);
      out += EscapeAt(field, i) || atEdge ? QStringLiteral("%25") : QStringLiteral("%");
      continue;
    }
    const auto e = std::find_if(std::begin(kEscapes), std::end(kEscapes), [c](const TEscape& x) { return x.ch == c; });
    out += e != std::end(kEscapes) ? QLatin1Char('%') + QLatin1String(e->code) : QString(c);
  }
  for (qsizetype i = end; i < field.size(); ++i) out += BlankCode(field[i]);
  return out;
}

// In %20My%20File%20 the first and last codes lie in the outer runs and become blanks, while the
// middle one keeps its three characters. In a field made only of blank codes, lead reaches the end
// and every code is read.
QString UnescapeListField(const QString& field) {
  const std::vector<TFieldToken> tokens = FieldTokens(field);
  // Blank codes read as blanks in the leading and trailing runs of coded blanks only.
  std::size_t lead = 0, trail = tokens.size();
  while (lead < tokens.size() && tokens[lead].blankCode) ++lead;
  while (trail > lead && tokens[trail - 1].blankCode) --trail;
  QString out;
  out.reserve(field.size());
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const TFieldToken& t = tokens[i];
    const bool asWritten = t.blankCode && !t.coded && i >= lead && i < trail;
    out += asWritten ? field.mid(t.at, t.length) : QString(t.ch);
  }
  return out;
}

// name includes the leading ";", and the value comes raw, neither trimmed nor unescaped. Only the
// first "=" separates, so a value may hold others.
std::optional<QString> FindHeaderValue(const QStringList& lines, const QString& name) {
  for (const QString& line : lines) {
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq < 0) continue;
    if (QStringView(line).left(eq).compare(name, Qt::CaseInsensitive) == 0) return line.mid(eq + 1);
  }
  return std::nullopt;
}

// Separators are looked for before unescaping, so a %7C or %09 in a name cannot split the line.
// StreamIndex is -1 both with no "|" part and with one that is no number; StreamIndexValid tells
// them apart.
std::optional<TFileListLine> ParseFileListLine(const QString& text) {
  if (text.isEmpty() || text.startsWith(QLatin1Char(';'))) return std::nullopt;
  TFileListLine l;
  QString line = text;
  if (const qsizetype bar = line.indexOf(QLatin1Char('|')); bar >= 0) {
    bool ok = false;
    l.StreamIndex = line.mid(bar + 1).trimmed().toInt(&ok);
    if (!ok) {
      l.StreamIndex = -1;
      l.StreamIndexValid = false;
    }
    line = line.left(bar).trimmed();
  }
  if (const qsizetype tab = line.indexOf(QLatin1Char('\t')); tab >= 0) {
    l.Source = line.left(tab).trimmed();
    QString folder = line.mid(tab + 1);
    if (const qsizetype tab2 = folder.indexOf(QLatin1Char('\t')); tab2 >= 0) {
      l.TargetName = folder.mid(tab2 + 1).trimmed();
      folder = folder.left(tab2);
    }
    l.Folder = folder.trimmed();
  } else {
    l.Source = line;
  }
  l.Source = UnescapeListField(l.Source);
  l.Folder = UnescapeListField(l.Folder);
  l.TargetName = UnescapeListField(l.TargetName);
  const auto iso = SplitIsoSource(l.Source);
  if (iso && l.Source.size() >= 5 && l.Source.indexOf(QLatin1Char('>'), 5) >= 0) {
    const QString inner = iso->Inner.trimmed();
    const qsizetype cut = inner.lastIndexOf(QLatin1Char('\\'));
    l.Folder = cut < 0 ? QString() : inner.left(cut + 1);
    l.TargetName = inner.mid(cut + 1);
  }
  return l;
}

QString ResolveListSource(const QString& source, const QString& baseFolder) {
  const auto relative = [&](const QString& path) {
    // An empty path is passed through, as joining it would name the folder itself.
    return !baseFolder.isEmpty() && !path.isEmpty() && QDir::isRelativePath(path);
  };
  if (const auto iso = SplitIsoSource(source)) {
    const QString image = iso->Image.trimmed();
    if (!relative(image)) return source;
    // The tail starts after the image as it was written, blanks included, though the trimmed one
    // is put in. With base /p, iso<d.iso>\a.txt becomes iso</p/d.iso>\a.txt.
    return source.left(4) + QDir(baseFolder).filePath(image) + source.mid(4 + iso->Image.size());
  }
  return relative(source) ? QDir(baseFolder).filePath(source) : source;
}
