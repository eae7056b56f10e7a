#include "foundation/controls/PropValueText.h"

#include <QLocale>
#include <optional>

QString ListToText(const QStringList& lines) {
  QString text;
  for (const QString& line : lines) text += line + QStringLiteral("\r\n");
  return text;
}

QStringList TextToList(const QString& text) {
  QStringList lines;
  qsizetype pos = 0;
  while (pos < text.size()) {
    qsizetype end = pos;
    while (end < text.size() && text.at(end) != QLatin1Char('\r') && text.at(end) != QLatin1Char('\n')) ++end;
    lines << text.mid(pos, end - pos);
    if (end < text.size() && text.at(end) == QLatin1Char('\r') && end + 1 < text.size() &&
        text.at(end + 1) == QLatin1Char('\n'))
      ++end;
    pos = end + 1;
  }
  return lines;
}

namespace {

QString SetToText(const TPublishedProp& prop, int bits) {
  QStringList names;
  for (const auto& [name, value] : prop.Members) {
    if (value != 0 && (bits & value) == value) names << name;
  }
  return names.join(QLatin1Char(','));
}

std::optional<int> TextToSet(const TPublishedProp& prop, QString text) {
  text = text.trimmed();
  if (text.startsWith(QLatin1Char('[')) && text.endsWith(QLatin1Char(']'))) text = text.mid(1, text.size() - 2);
  int bits = 0;
  for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    const std::optional<int> value = prop.ValueOf(part.trimmed());
    if (!value) return std::nullopt;
    bits |= *value;
  }
  return bits;
}

}  // namespace

QString PropValueToText(const TPublishedProp& prop) {
  const QVariant v = prop.Get();
  switch (prop.Kind) {
    case TPublishedKind::Integer:
    case TPublishedKind::Int64: return QString::number(v.toLongLong());
    case TPublishedKind::Char: return v.toChar().isNull() ? QString() : QString(v.toChar());
    case TPublishedKind::Enumeration: {
      const QString id = prop.IdentifierOf(v.toInt());
      return id.isEmpty() ? QString::number(v.toInt()) : id;
    }
    case TPublishedKind::Float: return QLocale::c().toString(v.toDouble(), 'g', 15);
    case TPublishedKind::String:
    case TPublishedKind::Variant: return v.toString();
    case TPublishedKind::Set: return SetToText(prop, v.toInt());
    case TPublishedKind::Class: return prop.Object == TPublishedObject::List ? ListToText(v.toStringList()) : QString();
  }
  return {};
}

QString PropValueToText(QObject* object, const QString& propName) {
  const std::optional<TPublishedProp> prop = FindPublishedProp(object, propName);
  return prop ? PropValueToText(*prop) : QString();
}

bool TextToPropValue(const TPublishedProp& prop, const QString& text) {
  bool ok = false;
  switch (prop.Kind) {
    case TPublishedKind::Integer: {
      const int value = text.trimmed().toInt(&ok);
      return ok && prop.Set(value);
    }
    case TPublishedKind::Int64: {
      const qlonglong value = text.trimmed().toLongLong(&ok);
      return ok && prop.Set(value);
    }
    case TPublishedKind::Char: return !text.isEmpty() && prop.Set(text.at(0));
    case TPublishedKind::Enumeration: {
      const std::optional<int> value = prop.ValueOf(text.trimmed());
      return value && prop.Set(*value);
    }
    case TPublishedKind::Set: {
      const std::optional<int> value = TextToSet(prop, text);
      return value && prop.Set(*value);
    }
    case TPublishedKind::Float: {
      const double value = QLocale::c().toDouble(text.trimmed(), &ok);
      return ok && prop.Set(value);
    }
    case TPublishedKind::String:
    case TPublishedKind::Variant: return prop.Set(text);
    case TPublishedKind::Class: return prop.Object == TPublishedObject::List && prop.Set(TextToList(text));
  }
  return false;
}

bool TextToPropValue(QObject* object, const QString& propName, const QString& text) {
  const std::optional<TPublishedProp> prop = FindPublishedProp(object, propName);
  return prop && TextToPropValue(*prop, text);
}
