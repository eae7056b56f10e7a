#include "subtitles/subtitlefile/SubtitleText.h"

#include <QStringDecoder>
#include <cerrno>
#include <cstdint>
#include <iconv.h>
#include <memory>

#include "dvd/subtitlestyle/AnsiCodePage.h"

namespace {

QByteArray IconvName(uint32_t CodePage) {
  switch (CodePage) {
    case 65001: return "UTF-8";
    case 1200: return "UTF-16LE";
    case 1201: return "UTF-16BE";
    case 20127: return "ASCII";
    case 28591: return "ISO-8859-1";
    default:
      if (CodePage >= 28592 && CodePage <= 28599) return "ISO-8859-" + QByteArray::number(CodePage - 28590);
      return "CP" + QByteArray::number(CodePage);
  }
}

// False when the system's converter does not know the code page.
bool Convert(const QByteArray& bytes, uint32_t CodePage, QString& text) {
  const iconv_t cd = ::iconv_open("UTF-16LE", IconvName(CodePage).constData());
  if (reinterpret_cast<std::intptr_t>(cd) == -1) return false;
  const std::unique_ptr<void, int (*)(iconv_t)> closer(cd, &::iconv_close);
  QByteArray out(bytes.size() * 4 + 16, Qt::Uninitialized);
  char* src = const_cast<char*>(bytes.constData());
  size_t left = static_cast<size_t>(bytes.size());
  char* dst = out.data();
  size_t room = static_cast<size_t>(out.size());
  while (left > 0) {
    if (::iconv(cd, &src, &left, &dst, &room) != static_cast<size_t>(-1)) break;
    if (errno == E2BIG) return false;  // cannot happen: four bytes out per byte in
    // A byte the code page does not map (or a cut-off sequence): U+FFFD, then on.
    if (room < 2) return false;
    *dst++ = static_cast<char>(0xFD);
    *dst++ = static_cast<char>(0xFF);
    room -= 2;
    ++src;
    --left;
  }
  const qsizetype units = (out.size() - static_cast<qsizetype>(room)) / 2;
  text = QString(reinterpret_cast<const QChar*>(out.constData()), units);
  return true;
}

}  // namespace

QString DecodeSubtitleText(const QByteArray& bytes, uint32_t CodePage) {
  if (bytes.startsWith("\xEF\xBB\xBF")) return QString::fromUtf8(bytes.mid(3));
  if (bytes.startsWith("\xFF\xFE")) return QStringDecoder(QStringDecoder::Utf16LE).decode(bytes.mid(2));
  if (bytes.startsWith("\xFE\xFF")) return QStringDecoder(QStringDecoder::Utf16BE).decode(bytes.mid(2));
  QString text;
  if (CodePage != 0 && Convert(bytes, CodePage, text)) return text;
  if (Convert(bytes, SubtitleAnsiCodePage(), text)) return text;
  return QString::fromLatin1(bytes);
}

QStringList SubtitleLines(const QString& text) {
  QStringList lines;
  qsizetype start = 0;
  for (qsizetype k = 0; k < text.size(); ++k) {
    if (text[k] != u'\r' && text[k] != u'\n') continue;
    lines.append(text.mid(start, k - start));
    if (text[k] == u'\r' && k + 1 < text.size() && text[k + 1] == u'\n') ++k;
    start = k + 1;
  }
  if (start < text.size()) lines.append(text.mid(start));
  return lines;
}
