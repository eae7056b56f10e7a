#include "foundation/log/LeftCrashLogs.h"

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// A crash log holds one session: more than this is no crash log of ours.
constexpr qint64 kMaxCrashLogBytes = 16 << 20;

}  // namespace

QStringList TakeLeftCrashLogs(const QString& found) {
  const QFileInfo info(found);
  const QString name = info.fileName();
  const qsizetype at = name.lastIndexOf(QStringLiteral("_PID"));
  if (at < 0) return {};
  const QString ext = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
  const QRegularExpression form(QStringLiteral("^%1_PID(\\d+)%2$")
                                    .arg(QRegularExpression::escape(name.left(at)), QRegularExpression::escape(ext)));
  QStringList lines;
  QDir folder = info.absoluteDir();
  for (const QString& file : folder.entryList(QDir::Files | QDir::Hidden, QDir::Name)) {
    const QRegularExpressionMatch m = form.match(file);
    if (!m.hasMatch() || m.captured(1).toLongLong() == ::getpid()) continue;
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
