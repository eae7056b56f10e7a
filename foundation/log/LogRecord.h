#pragma once
// One line of the log: its number, sender, texts, kind and times.

#include <QDateTime>
#include <QString>
#include <cstdint>

#include "foundation/log/LogKinds.h"

class QObject;

class TLogRecord {
 public:
  // 1 for the first line of the process, then +1 per line.
  uint32_t Id = 0;
  // The sender; not owned, may be null.
  QObject* Source = nullptr;
  // The text as the program wrote it, and its translation.
  QString Unlocalised;
  QString localised;
  TLog_Kind Kind = LK_DECORATION;
  // Local time when the line was added.
  QDateTime When;
  // The high-resolution counter when the line was added: the time order of lines.
  int64_t Ticks = 0;

  QString Kind_AsText() const { return LogKindText(Kind); }
  // Sets the kind whose 12-character text equals text exactly; any other text
  // leaves the kind as it was.
  void SetKind_AsText(const QString& text);

  // "yyyy-mm-dd hh:nn:ss", TAB, kind text, TAB, then the localised or the
  // unlocalised text: the line as the log files hold it.
  QString GetLine(bool use_localised) const;
  // Fmt with "{id}", "{date}", "{time}", "{datetime}", "{kind}", "{engtext}",
  // "{loctext}" and "{tick}" replaced; date and time in the locale's short forms.
  // Texts put in are not searched again for placeholders.
  QString GetFormatedLine(const QString& Fmt) const;
};
