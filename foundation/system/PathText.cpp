#include "foundation/system/PathText.h"

#include <QStringList>

namespace {

bool IsDelimiter(QChar c) { return c == QLatin1Char('\\') || c == QLatin1Char('/'); }

bool HasDrive(const QString& s) { return s.size() >= 2 && s.at(1) == QLatin1Char(':') && s.at(0).isLetter(); }

// The delimiter a text uses: "/" for native paths, "\" for Windows-style ones.
QChar DelimiterOf(const QString& s) {
  if (s.contains(QLatin1Char('/'))) return QLatin1Char('/');
  if (s.contains(QLatin1Char('\\')) || HasDrive(s)) return QLatin1Char('\\');
  return QLatin1Char('/');
}

// A ":" ends a part only as the colon of a drive ("X:name"); elsewhere it is an
// ordinary character of a native file name ("/films/Part: 1.avi").
qsizetype LastIndexOfAny(const QString& s, bool withColon, bool withDot) {
  for (qsizetype i = s.size() - 1; i >= 0; --i) {
    const QChar c = s.at(i);
    if (IsDelimiter(c) || (withDot && c == QLatin1Char('.'))) return i;
    if (withColon && i == 1 && HasDrive(s)) return i;
  }
  return -1;
}

// path begins with base, case ignored and "\" equal to "/".
bool StartsWithPath(const QString& path, const QString& base) {
  if (base.size() > path.size()) return false;
  for (qsizetype i = 0; i < base.size(); ++i) {
    const QChar a = path.at(i), b = base.at(i);
    if (IsDelimiter(a) && IsDelimiter(b)) continue;
    if (a.toCaseFolded() != b.toCaseFolded()) return false;
  }
  return true;
}

}  // namespace

QString IncludeTrailingBackslash(const QString& path) {
  if (path.isEmpty() || IsDelimiter(path.back())) return path;
  return path + DelimiterOf(path);
}

QString ExcludeTrailingSlash(const QString& path) {
  return (!path.isEmpty() && IsDelimiter(path.back())) ? path.left(path.size() - 1) : path;
}

QString ExtractFileNamePart(const QString& path) { return path.mid(LastIndexOfAny(path, true, false) + 1); }

QString ExtractFileDirPart(const QString& path, bool withDelimiter) {
  const qsizetype at = LastIndexOfAny(path, true, false);
  if (at < 0) return {};
  if (withDelimiter) {
    if (path.at(at) == QLatin1Char(':')) return path.left(at + 1) + QLatin1Char('\\');
    return path.left(at + 1);
  }
  // The folder of "/name" is the root itself, not an empty text.
  if (at == 0 && path.at(0) == QLatin1Char('/')) return QStringLiteral("/");
  return path.left(at);
}

QString ExtractFileExtPart(const QString& name, bool withoutDot) {
  const qsizetype at = LastIndexOfAny(name, true, true);
  if (at < 0 || name.at(at) != QLatin1Char('.')) return {};
  return name.mid(withoutDot ? at + 1 : at);
}

QString ExtractFileBaseName(const QString& path) {
  const QString name = ExtractFileNamePart(path);
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  return dot < 0 ? name : name.left(dot);
}

QString ChangeFileExtPart(const QString& name, const QString& ext) {
  const qsizetype at = LastIndexOfAny(name, true, true);
  if (at >= 0 && name.at(at) == QLatin1Char('.')) return name.left(at) + ext;
  return name + ext;
}

QString MakeRelativePath(const QString& base, const QString& path) {
  const QString folder = IncludeTrailingBackslash(base);
  if (folder.isEmpty() || !StartsWithPath(path, folder)) return path;
  return path.mid(folder.size());
}

QString ExpandRelativePath(const QString& base, const QString& rel) {
  if (rel.isEmpty()) return {};
  qsizetype firstDelimiter = -1;
  for (qsizetype i = 0; i < rel.size() && firstDelimiter < 0; ++i) {
    if (IsDelimiter(rel.at(i))) firstDelimiter = i;
  }
  const qsizetype colon = rel.indexOf(QLatin1Char(':'));
  const bool driveAbsolute = colon >= 0 && firstDelimiter == colon + 1;
  const bool rootAbsolute = firstDelimiter == 0 && colon < 0;
  const QString full = (driveAbsolute || rootAbsolute) ? rel : IncludeTrailingBackslash(base) + rel;
  const QChar delimiter = DelimiterOf(full);

  // The root ("/", "\" or the "\\" of a network path) and a drive part are kept, so
  // that ".." never climbs above them.
  qsizetype rootLength = 0;
  while (rootLength < 2 && rootLength < full.size() && IsDelimiter(full.at(rootLength))) ++rootLength;
  const QString root = QString(rootLength, delimiter);

  QStringList raw;
  QString part;
  for (qsizetype i = rootLength; i <= full.size(); ++i) {
    if (i == full.size() || IsDelimiter(full.at(i))) {
      raw << part;
      part.clear();
    } else {
      part += full.at(i);
    }
  }
  QStringList parts;
  int fixedParts = 0;
  for (qsizetype i = 0; i < raw.size(); ++i) {
    const QString& p = raw.at(i);
    const bool last = i == raw.size() - 1;
    if (p.isEmpty() && !last) continue;
    if (p == QLatin1String(".")) continue;
    if (p == QLatin1String("..")) {
      if (parts.size() > fixedParts) parts.removeLast();
      continue;
    }
    parts << p;
    if (parts.size() == 1 && rootLength == 0 && HasDrive(p) && p.size() == 2) fixedParts = 1;
  }
  return root + parts.join(delimiter);
}

QString WideStringReplace(const QString& text, const QString& oldText, const QString& newText, int flags) {
  if (oldText.isEmpty()) return text;
  const Qt::CaseSensitivity cs = (flags & rfIgnoreCase) ? Qt::CaseInsensitive : Qt::CaseSensitive;
  QString result = text;
  if (flags & rfReplaceAll) return result.replace(oldText, newText, cs);
  const qsizetype at = result.indexOf(oldText, 0, cs);
  if (at >= 0) result.replace(at, oldText.size(), newText);
  return result;
}
