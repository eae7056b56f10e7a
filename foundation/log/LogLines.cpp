/*
 * Decodes a log file's bytes into text, splits that into lines and, for a crash log, regroups the
 * lines into records. The crash log reader checks the size before it loads the file, then walks
 * the decoded lines from the last to the first and copies out one slice per record.
 */
#include "foundation/log/LogLines.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>

#include "platform/base/QelError.h"

namespace {

// A crash log holds one session; anything this large is not one.
constexpr qint64 kMaxCrashLogSize = qint64{64} * 1024 * 1024;

bool StartsRecord(const QString& line) {
  static const QRegularExpression dated(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\t"));
  return dated.match(line).hasMatch();
}

}  // namespace

QStringList DecodeLogLines(const QByteArray& bytes) {
  QString text;
  if (bytes.startsWith("\xFF\xFE")) {
    text = QStringDecoder(QStringDecoder::Utf16LE).decode(bytes.mid(2));
  } else if (bytes.startsWith("\xFE\xFF")) {
    text = QStringDecoder(QStringDecoder::Utf16BE).decode(bytes.mid(2));
  } else {
    text = QString::fromUtf8(bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes);
  }
  QStringList lines;
  qsizetype start = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text.at(i);
    if (c != u'\r' && c != u'\n') continue;
    lines << text.mid(start, i - start);
    if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n') ++i;
    start = i + 1;
  }
  // Only text behind the last line end adds a line here: "a\r\n" gives one line, "a\r\nb" gives
  // two.
  if (start < text.size()) lines << text.mid(start);
  return lines;
}

QStringList ReadCrashLogNewestFirst(const QString& fileName) {
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly)) {
    throw EQelIoError("The crash log " + fileName.toStdString() +
                      " cannot be read: " + file.errorString().toStdString());
  }
  if (file.size() > kMaxCrashLogSize) {
    throw EQelIoError("The crash log " + fileName.toStdString() + " is too large to be shown");
  }
  const QStringList lines = DecodeLogLines(file.readAll());
  QStringList newestFirst;
  newestFirst.reserve(lines.size());
  qsizetype end = lines.size();
  for (qsizetype i = lines.size() - 1; i >= 0; --i) {
    if (i > 0 && !StartsRecord(lines.at(i))) continue;
    newestFirst << lines.mid(i, end - i);
    end = i;
  }
  return newestFirst;
}
