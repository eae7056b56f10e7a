#pragma once
// The id that ties a task file to its work item: the local date and time as
// "yyyyMMddhhmmss", a random number from 0 to 254 appended, read as one decimal
// number and written in upper-case hexadecimal with at least 15 digits.

#include <QDateTime>
#include <QString>
#include <functional>

QString NewTaskId(const QDateTime& now, int random);
// A new id that no work item has yet (inUse tells); the random part is drawn again
// for a taken one. Empty when every number of this second is taken.
QString NewUnusedTaskId(const QDateTime& now, const std::function<bool(const QString& id)>& inUse);
