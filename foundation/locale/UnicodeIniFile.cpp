#include "foundation/locale/UnicodeIniFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

QString Key(const QString& name) { return name.toLower(); }

QString DecodeUtf16Le(const QByteArray& bytes) {
  qsizetype start = 0;
  if (bytes.size() >= 2 && static_cast<uchar>(bytes[0]) == 0xFF && static_cast<uchar>(bytes[1]) == 0xFE) start = 2;
  const qsizetype units = (bytes.size() - start) / 2;
  QString text(units, Qt::Uninitialized);
  for (qsizetype i = 0; i < units; ++i) {
    const auto lo = static_cast<uchar>(bytes[start + 2 * i]);
    const auto hi = static_cast<uchar>(bytes[start + 2 * i + 1]);
    text[i] = QChar(static_cast<char16_t>(lo | (hi << 8)));
  }
  return text;
}

}  // namespace

bool TUnicodeIniFile::LoadFromFile(const QString& path, QString* error) {
  Clear();
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    if (error) *error = file.errorString();
    return false;
  }
  if (file.size() > kMaxFileSize) {
    if (error) *error = QStringLiteral("file too large");
    return false;
  }
  const QByteArray bytes = file.read(kMaxFileSize + 1);
  if (bytes.size() > kMaxFileSize || file.error() != QFileDevice::NoError) {
    if (error) *error = bytes.size() > kMaxFileSize ? QStringLiteral("file too large") : file.errorString();
    return false;
  }
  LoadFromText(DecodeUtf16Le(bytes));
  return true;
}

void TUnicodeIniFile::LoadFromText(const QString& text) {
  Clear();
  Section* current = nullptr;
  qsizetype pos = 0;
  while (pos <= text.size()) {
    qsizetype end = pos;
    while (end < text.size() && text.at(end) != QLatin1Char('\n') && text.at(end) != QLatin1Char('\r')) ++end;
    const QString line = text.mid(pos, end - pos).trimmed();
    pos = end + 1;
    if (line.isEmpty() || line.startsWith(QLatin1Char(';'))) continue;
    if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
      current = &SectionFor(line.mid(1, line.size() - 2).trimmed());
      continue;
    }
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (!current || eq < 0) continue;
    // The first line of a key wins, as a lookup from the top of the file finds it.
    SetValue(*current, line.left(eq).trimmed(), line.mid(eq + 1).trimmed(), true);
  }
}

void TUnicodeIniFile::Clear() {
  sections_.clear();
  index_.clear();
}

const TUnicodeIniFile::Section* TUnicodeIniFile::FindSection(const QString& name) const {
  const auto it = index_.constFind(Key(name));
  return it == index_.constEnd() ? nullptr : &sections_[*it];
}

TUnicodeIniFile::Section& TUnicodeIniFile::SectionFor(const QString& name) {
  const QString key = Key(name);
  const auto it = index_.constFind(key);
  if (it != index_.constEnd()) return sections_[*it];
  index_.insert(key, sections_.size());
  sections_.push_back(Section{name, {}, {}});
  return sections_.back();
}

void TUnicodeIniFile::SetValue(Section& section, const QString& key, const QString& value, bool keepFirst) {
  const QString k = Key(key);
  const auto it = section.index.constFind(k);
  if (it != section.index.constEnd()) {
    if (!keepFirst) section.values[*it].second = value;
    return;
  }
  section.index.insert(k, section.values.size());
  section.values.emplace_back(key, value);
}

bool TUnicodeIniFile::SectionExists(const QString& section) const { return FindSection(section) != nullptr; }

QStringList TUnicodeIniFile::SectionNames() const {
  QStringList names;
  names.reserve(static_cast<qsizetype>(sections_.size()));
  for (const Section& s : sections_) names << s.name;
  return names;
}

bool TUnicodeIniFile::ValueExists(const QString& section, const QString& key) const {
  const Section* s = FindSection(section);
  return s && s->index.contains(Key(key));
}

QString TUnicodeIniFile::ReadString(const QString& section, const QString& key, const QString& fallback) const {
  const Section* s = FindSection(section);
  if (!s) return fallback;
  const auto it = s->index.constFind(Key(key));
  return it == s->index.constEnd() ? fallback : s->values[*it].second;
}

int TUnicodeIniFile::ReadInteger(const QString& section, const QString& key, int fallback) const {
  bool ok = false;
  const int value = ReadString(section, key).toInt(&ok);
  return ok ? value : fallback;
}

bool TUnicodeIniFile::ReadBool(const QString& section, const QString& key, bool fallback) const {
  bool ok = false;
  const int value = ReadString(section, key).toInt(&ok);
  return ok ? value != 0 : fallback;
}

void TUnicodeIniFile::WriteString(const QString& section, const QString& key, const QString& value) {
  SetValue(SectionFor(section), key, value, false);
}

void TUnicodeIniFile::WriteInteger(const QString& section, const QString& key, int value) {
  WriteString(section, key, QString::number(value));
}

void TUnicodeIniFile::WriteBool(const QString& section, const QString& key, bool value) {
  WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

QString TUnicodeIniFile::ToText() const {
  static const QString crlf = QStringLiteral("\r\n");
  QString text;
  for (const Section& s : sections_) {
    text += QLatin1Char('[') + s.name + QLatin1Char(']') + crlf;
    for (const auto& [key, value] : s.values) text += key + QLatin1Char('=') + value + crlf;
    text += crlf;
  }
  return text;
}

bool TUnicodeIniFile::SaveToFile(const QString& path, QString* error) const {
  // A link left at the path (the stand-in for a folder junction) is replaced, not followed.
  if (QFileInfo(path).isSymLink()) QFile::remove(path);
  const QString text = ToText();
  QByteArray bytes;
  bytes.reserve(2 + text.size() * 2);
  bytes.append('\xFF').append('\xFE');
  for (const QChar ch : text) {
    bytes.append(static_cast<char>(ch.unicode() & 0xFF)).append(static_cast<char>(ch.unicode() >> 8));
  }
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
    if (error) *error = file.errorString();
    return false;
  }
  return true;
}
