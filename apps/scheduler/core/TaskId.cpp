#include "apps/scheduler/core/TaskId.h"

#include <QRandomGenerator>

QString NewTaskId(const QDateTime& now, int random) {
  const QString digits = now.toString(QStringLiteral("yyyyMMddhhmmss")) + QString::number(random);
  return QStringLiteral("%1").arg(digits.toULongLong(), 15, 16, QLatin1Char('0')).toUpper();
}

QString NewUnusedTaskId(const QDateTime& now, const std::function<bool(const QString& id)>& inUse) {
  constexpr int kRandomRange = 255;
  const int first = int(QRandomGenerator::global()->bounded(kRandomRange));
  for (int i = 0; i < kRandomRange; ++i) {
    QString id = NewTaskId(now, (first + i) % kRandomRange);
    if (!inUse(id)) return id;
  }
  return {};
}
