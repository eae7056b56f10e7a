#include "audio/tags/AudioTag.h"

#include <QDateTime>

bool TAudioTag::Probe(TStream&) { return false; }
bool TAudioTag::Decode(TStream&) { return false; }

QString TAudioTag::GetPropAsString(const QString& Name) const {
  for (const TAudioTagLine& line : FProps) {
    const qsizetype eq = line.Text.indexOf(u'=');
    if (eq >= 0 && QStringView(line.Text).left(eq).compare(Name, Qt::CaseInsensitive) == 0)
      return line.Text.mid(eq + 1);
  }
  return {};
}

int TAudioTag::GetPropAsInteger(const QString& Name) const {
  bool ok = false;
  const int v = GetPropAsString(Name).trimmed().toInt(&ok);
  return ok ? v : 0;
}

TDateTime TAudioTag::GetPropAsDate(const QString& Name) const {
  const QString text = GetPropAsString(Name).trimmed();
  QDateTime dt = QDateTime::fromString(text, Qt::ISODate);
  if (!dt.isValid()) {
    const QDate d = QDate::fromString(text, Qt::ISODate);
    if (!d.isValid()) return 0;
    dt = QDateTime(d, QTime(0, 0));
  }
  return QDateTimeToDateTime(dt);
}

QStringList TAudioTag::Props() const {
  QStringList out;
  for (const TAudioTagLine& line : FProps) out << line.Text;
  return out;
}

void TAudioTag::SetProps(const QStringList& lines) {
  ClearProps();
  for (const QString& line : lines) AddLine(line);
}

void TAudioTag::AddProp(const QString& name, const QString& value, QByteArray block) {
  FProps.push_back({name + u'=' + value, std::move(block)});
}
