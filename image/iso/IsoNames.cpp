#include "image/iso/IsoNames.h"

#include <algorithm>

namespace {

// The end of the name proper: a final ";" followed by exactly one digit is not part of it.
qsizetype NameEnd(const QString& name) {
  const qsizetype n = name.size();
  if (n >= 2 && name[n - 2] == u';' && name[n - 1].isDigit() && name[n - 1].unicode() < 128) return n - 2;
  return n;
}

QByteArray ToAscii(QStringView text) {
  QByteArray out(text.size(), Qt::Uninitialized);
  std::transform(text.begin(), text.end(), out.begin(),
                 [](QChar c) { return c.unicode() < 128 ? static_cast<char>(c.unicode()) : '?'; });
  return out;
}

void ApplyCharacterSet(QByteArray& text, bool relaxed) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    const bool strict = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || c == '_';
    const bool extra = relaxed && (c == '#' || c == '-' || c == '~');
    if (!strict && !extra) c = '_';
  }
}

}  // namespace

QByteArray MakeIsoFileName(const QString& name, bool level1, bool relaxed) {
  const qsizetype end = NameEnd(name);
  const qsizetype dot = name.lastIndexOf(u'.', end - 1);
  QByteArray base, extension;
  if (end > 0 && dot >= 0) {
    base = ToAscii(QStringView(name).left(dot));
    extension = ToAscii(QStringView(name).mid(dot + 1, end - dot - 1));
  } else {
    base = ToAscii(name);
  }
  if (level1) {
    base.truncate(8);
    extension.truncate(3);
  } else {
    extension.truncate(8);
    if (!extension.isEmpty())
      base.truncate(30 - extension.size());
    else if (base.size() >= 32)
      base.truncate(31);
  }
  ApplyCharacterSet(base, relaxed);
  ApplyCharacterSet(extension, relaxed);
  return extension.isEmpty() ? base : base + '.' + extension;
}

QByteArray MakeIsoDirName(const QString& name, bool level1, bool relaxed) {
  const qsizetype end = NameEnd(name);
  const qsizetype dot = end > 0 ? name.lastIndexOf(u'.', end - 1) : -1;
  // A leading "." (".git", ".config") marks a hidden name, not an extension: the
  // folder would otherwise get an empty identifier.
  QByteArray result = ToAscii(dot > 0 ? QStringView(name).left(dot) : QStringView(name));
  if (level1)
    result.truncate(8);
  else if (result.size() >= 32)
    result.truncate(31);
  ApplyCharacterSet(result, relaxed);
  return result;
}

QByteArray JolietBytes(const QString& name) {
  // Written in place: every record of every Joliet table passes here.
  QByteArray out(name.size() * 2, Qt::Uninitialized);
  char* at = out.data();
  for (const QChar c : name) {
    *at++ = static_cast<char>(c.unicode() >> 8);
    *at++ = static_cast<char>(c.unicode() & 0xFF);
  }
  return out;
}

QString ReplaceJolietReserved(const QString& name) {
  constexpr auto reserved = [](QChar c) {
    return c.unicode() < 0x20 || c == u'*' || c == u'/' || c == u':' || c == u';' || c == u'?' || c == u'\\' ||
           c == u'"';
  };
  // Most names have nothing to replace: they stay shared, not copied.
  if (std::none_of(name.begin(), name.end(), reserved)) return name;
  QString out = name;
  for (QChar& c : out)
    if (reserved(c)) c = u'_';
  return out;
}

QString ReplaceBeyondBmp(const QString& name) {
  // Most names have nothing to replace: they stay shared, not copied.
  if (std::none_of(name.begin(), name.end(), [](QChar c) { return c.isSurrogate(); })) return name;
  QString out;
  out.reserve(name.size());
  for (qsizetype i = 0; i < name.size(); ++i) {
    const QChar c = name[i];
    if (!c.isSurrogate()) {
      out.append(c);
      continue;
    }
    // One "_" for a whole pair; a lone surrogate is no character either.
    if (c.isHighSurrogate() && i + 1 < name.size() && name[i + 1].isLowSurrogate()) ++i;
    out.append(u'_');
  }
  return out;
}
