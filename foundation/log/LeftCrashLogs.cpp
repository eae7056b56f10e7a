#include "foundation/log/LeftCrashLogs.h"

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace {

// A crash log holds one session: more than this is no crash log of ours.
constexpr qint64 kMaxCrashLogBytes = 16 << 20;

// The process id in file when it is head (the name up to "_PID" included), digits and
// ext; 0 when it is not. Matched by hand: every start looks, and compiling a pattern
// costs more than the match.
qint64 CrashLogProcess(const QString& file, const QString& head, const QString& ext) {
  if (file.size() <= head.size() + ext.size() || !file.startsWith(head) || !file.endsWith(ext)) return 0;
  const QStringView digits = QStringView(file).sliced(head.size(), file.size() - head.size() - ext.size());
  if (!std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; })) return 0;
  return digits.toLongLong();
}

}  // namespace

QStringList TakeLeftCrashLogs(const QString& found) {
  const QFileInfo info(found);
  const QString name = info.fileName();
  const qsizetype at = name.lastIndexOf(QStringLiteral("_PID"));
  if (at < 0) return {};
  const QString ext = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
  const QString head = name.left(at + 4);
  QStringList lines;
  QDir folder = info.absoluteDir();
  for (const QString& file : folder.entryList(QDir::Files | QDir::Hidden, QDir::Name)) {
    const qint64 process = CrashLogProcess(file, head, ext);
    if (process == 0 || process == ::getpid()) continue;
    QFile in(folder.filePath(file));
    if (in.open(QIODevice::ReadOnly) && in.size() <= kMaxCrashLogBytes) {
      QString text = QString::fromUtf8(in.readAll());
      if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
      lines << QStringLiteral("Log of an earlier run that did not end in order (%1):").arg(file);
      for (const QString& line : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) lines << line;
    }
    in.close();
    QFile::remove(folder.filePath(file));
  }
  return lines;
}
