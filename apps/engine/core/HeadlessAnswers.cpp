#include "apps/engine/core/HeadlessAnswers.h"

#include <QFile>

#include "foundation/log/Log.h"

bool THeadlessAnswers::Load(const QString& fileName, QString& error) {
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
    error = file.errorString();
    return false;
  }
  FValues.clear();
  for (const QString& raw : QString::fromUtf8(file.readAll()).split(u'\n')) {
    const QString line = raw.trimmed();
    const qsizetype eq = line.indexOf(u'=');
    if (line.isEmpty() || line.startsWith(u'#') || eq <= 0) continue;
    FValues.insert(line.left(eq).trimmed().toLower(), line.mid(eq + 1).trimmed());
  }
  return true;
}

std::optional<QString> THeadlessAnswers::Value(const QString& name) const {
  const auto it = FValues.constFind(name.toLower());
  if (it == FValues.constEnd()) return std::nullopt;
  return *it;
}

TAnswer THeadlessAnswers::Answer(TQuestion q) const {
  const QString value = Value(QuestionName(q)).value_or(QString()).toLower();
  if (value == u"yes") return TAnswer::Yes;
  if (value == u"no") return TAnswer::No;
  if (value != u"cancel")
    AddToLog(LK_WARNING, QStringLiteral("No answer to \"%1\" in the answer file: cancelled").arg(QuestionName(q)));
  return TAnswer::Cancel;
}

void THeadlessAnswers::Set(TQuestion q, TAnswer a) {
  Set(QuestionName(q), a == TAnswer::Yes  ? QStringLiteral("Yes")
                       : a == TAnswer::No ? QStringLiteral("No")
                                          : QStringLiteral("Cancel"));
}
