/*
 * Reads and writes INI text as an ordered list of sections, with a hash from section name to
 * position for lookup. Parse checks size, encoding, syntax and duplicates line by line and gives
 * up at the first error, leaving no sections behind. Serialize quotes the values that a plain line
 * would alter, and Parse undoes that quoting.
 */
#include "authoring/menu/HbtIniFile.h"

#include <QStringDecoder>

namespace {

// A backslash alone does not call for quotes, because unquoted values are read back verbatim: a\b
// is written as it is.
bool NeedsQuotes(const QString& v) {
  if (v.isEmpty()) return false;
  if (v.front().isSpace() || v.back().isSpace() || v.front() == QLatin1Char('"')) return true;
  for (QChar c : v)
    if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) return true;
  return false;
}

QString Quote(const QString& v) {
  QString out;
  out.reserve(v.size() + 2);
  out += QLatin1Char('"');
  for (QChar c : v) {
    if (c == QLatin1Char('"') || c == QLatin1Char('\\')) {
      out += QLatin1Char('\\');
      out += c;
    } else if (c == QLatin1Char('\n')) {
      out += QLatin1String("\\n");
    } else if (c == QLatin1Char('\r')) {
      out += QLatin1String("\\r");
    } else {
      out += c;
    }
  }
  out += QLatin1Char('"');
  return out;
}

// False for a broken escape or a missing closing quote.
bool Unquote(QStringView v, QString& out) {
  out.clear();
  // The size check rejects a lone quote, which would otherwise serve as both the opening and the
  // closing one.
  if (v.size() < 2 || v.back() != QLatin1Char('"')) return false;
  for (qsizetype i = 1; i + 1 < v.size(); ++i) {
    QChar c = v[i];
    if (c == QLatin1Char('\\')) {
      // The escaped character must come before the closing quote. In "a\" the backslash is at
      // index 2 of 4, so i becomes 3 and the value is refused.
      if (++i + 1 >= v.size()) return false;
      c = v[i];
      if (c == QLatin1Char('n')) {
        out += QLatin1Char('\n');
      } else if (c == QLatin1Char('r')) {
        out += QLatin1Char('\r');
      } else if (c == QLatin1Char('"') || c == QLatin1Char('\\')) {
        out += c;
      } else {
        return false;
      }
    } else if (c == QLatin1Char('"')) {
      // A bare quote inside the value is refused; Quote always escapes it.
      return false;
    } else {
      out += c;
    }
  }
  return true;
}

}  // namespace

const THbtIniFile::TEntry* THbtIniFile::TSection::Find(const QString& key) const {
  for (const TEntry& e : Entries)
    if (e.Key == key) return &e;
  return nullptr;
}

QString THbtIniFile::Message(int line, const QString& text) const {
  return line > 0 ? QStringLiteral("%1:%2: %3").arg(FFileName).arg(line).arg(text)
                  : QStringLiteral("%1: %2").arg(FFileName, text);
}

// Clears the sections and the index together, so a failed Parse exposes no partial content.
// Returns false so that callers can return it directly.
bool THbtIniFile::Fail(int line, const QString& text) {
  FError = Message(line, text);
  FSections.clear();
  FIndex.clear();
  return false;
}

bool THbtIniFile::Parse(const QByteArray& data, const QString& fileName) {
  FSections.clear();
  FIndex.clear();
  FError.clear();
  // Set before the first check, since Fail puts the name in its message.
  FFileName = fileName;
  if (data.size() > kMaxFileSize) return Fail(0, QStringLiteral("the file is larger than 16 MiB"));
  // Stateless, as each line is decoded on its own and must not carry a partial character into the
  // next.
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QByteArrayView bytes(data);
  if (bytes.startsWith("\xEF\xBB\xBF")) bytes = bytes.sliced(3);
  int lineNo = 0;
  TSection* current = nullptr;
  qsizetype pos = 0;
  while (pos < bytes.size()) {
    ++lineNo;
    qsizetype end = bytes.indexOf('\n', pos);
    if (end < 0) end = bytes.size();
    QByteArrayView raw = bytes.sliced(pos, end - pos);
    // On a last line without a line break this lands one past the size, which ends the loop.
    pos = end + 1;
    if (raw.endsWith('\r')) raw.chop(1);
    if (raw.size() > kMaxLineLength) return Fail(lineNo, QStringLiteral("the line is longer than 256 KiB"));
    const QString line = utf8.decode(raw);
    if (utf8.hasError()) return Fail(lineNo, QStringLiteral("the line is not UTF-8 text"));
    const QStringView trimmed = QStringView(line).trimmed();
    // Blank and comment lines still count towards lineNo but are not stored, so Serialize does not
    // bring them back.
    if (trimmed.isEmpty() || trimmed.front() == QLatin1Char(';')) continue;
    if (trimmed.front() == QLatin1Char('[')) {
      // The size check refuses "[]", leaving at least one character for the name.
      if (trimmed.back() != QLatin1Char(']') || trimmed.size() < 3)
        return Fail(lineNo, QStringLiteral("a section name needs a closing \"]\""));
      const QString name = trimmed.mid(1, trimmed.size() - 2).toString();
      if (FIndex.contains(name)) return Fail(lineNo, QStringLiteral("the section [%1] appears twice").arg(name));
      if (static_cast<int>(FSections.size()) >= kMaxSections)
        return Fail(lineNo, QStringLiteral("more than %1 sections").arg(kMaxSections));
      FIndex.insert(name, static_cast<int>(FSections.size()));
      FSections.push_back({name, {}, lineNo});
      // push_back may move the sections, so the pointer is taken anew after each one.
      current = &FSections.back();
      continue;
    }
    // The first "=" splits the line: a=b=c gives the key a and the value b=c.
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq < 0) return Fail(lineNo, QStringLiteral("a line without \"=\""));
    if (!current) return Fail(lineNo, QStringLiteral("a value outside any section"));
    const QString key = QStringView(line).left(eq).trimmed().toString();
    if (key.isEmpty()) return Fail(lineNo, QStringLiteral("a value without a name"));
    if (current->Find(key)) return Fail(lineNo, QStringLiteral("the value %1 appears twice").arg(key));
    // Unlike the key, the value is not trimmed. A blank before the opening quote therefore makes
    // it a plain value, and one after the closing quote makes it a broken one.
    QStringView value = QStringView(line).mid(eq + 1);
    TEntry entry{key, QString(), lineNo};
    if (!value.isEmpty() && value.front() == QLatin1Char('"')) {
      if (!Unquote(value, entry.Value)) return Fail(lineNo, QStringLiteral("a quoted value is broken"));
    } else {
      entry.Value = value.toString();
    }
    current->Entries.push_back(std::move(entry));
  }
  return true;
}

QByteArray THbtIniFile::Serialize() const {
  QString text;
  for (const TSection& s : FSections) {
    text += QLatin1Char('[') + s.Name + QLatin1String("]\n");
    for (const TEntry& e : s.Entries)
      text += e.Key + QLatin1Char('=') + (NeedsQuotes(e.Value) ? Quote(e.Value) : e.Value) + QLatin1Char('\n');
    // The blank line only separates sections; Parse skips it.
    text += QLatin1Char('\n');
  }
  return text.toUtf8();
}

const THbtIniFile::TSection* THbtIniFile::Find(const QString& name) const {
  const auto it = FIndex.constFind(name);
  // The index holds positions, which stay right when the vector grows. The returned pointer does
  // not survive that, so it should not be kept across a Section call that adds one.
  return it == FIndex.cend() ? nullptr : &FSections[static_cast<size_t>(*it)];
}

THbtIniFile::TSection& THbtIniFile::Section(const QString& name) {
  if (const auto it = FIndex.constFind(name); it != FIndex.cend()) return FSections[static_cast<size_t>(*it)];
  FIndex.insert(name, static_cast<int>(FSections.size()));
  FSections.push_back({name, {}, 0});
  return FSections.back();
}
