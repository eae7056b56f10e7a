#pragma once
// The engine's log, started for a test, and what its lines say.

#include <QString>
#include <QStringList>
#include <string>

#include "foundation/log/Log.h"

// Formatted lines keep their text only in the localised form.
inline QString TextOf(const TLogRecord& r) { return r.Unlocalised.isEmpty() ? r.localised : r.Unlocalised; }

struct StartedLog {
  TCustomLog log;
  StartedLog() { log.Start(); }
  bool Has(const QString& text) const {
    for (const TLogRecord& r : log.LogEvents().LockList())
      if (TextOf(r) == text) return true;
    return false;
  }
  QStringList Lines() const {
    QStringList out;
    for (const TLogRecord& r : log.LogEvents().LockList()) out << TextOf(r);
    return out;
  }
  bool Has(const QString& text, TLog_Kind kind) const {
    for (const TLogRecord& r : log.LogEvents().LockList())
      if (TextOf(r) == text && r.Kind == kind) return true;
    return false;
  }
  int Count(const QString& text) const {
    int n = 0;
    for (const TLogRecord& r : log.LogEvents().LockList()) n += TextOf(r) == text ? 1 : 0;
    return n;
  }
  bool Contains(const QString& text) const {
    for (const TLogRecord& r : log.LogEvents().LockList())
      if (TextOf(r).contains(text)) return true;
    return false;
  }
  // Every line, newest first, for a failure message.
  std::string All() const { return Lines().join(QLatin1Char('\n')).toStdString(); }
  bool HasStart(const QString& text) const {
    for (const TLogRecord& r : log.LogEvents().LockList())
      if (TextOf(r).startsWith(text)) return true;
    return false;
  }
};
