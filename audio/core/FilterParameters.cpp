#include "audio/core/FilterParameters.h"

#include <QMetaEnum>
#include <QMetaProperty>
#include <charconv>
#include <optional>

#include "platform/base/QelError.h"

namespace {

// The value of the first line whose key matches; empty when there is none.
QString ValueOf(const QStringList& lines, const QString& key) {
  for (const QString& line : lines) {
    const qsizetype equals = line.indexOf('=');
    if (equals < 0) continue;
    if (QStringView(line).left(equals).compare(key, Qt::CaseInsensitive) == 0) return line.mid(equals + 1);
  }
  return {};
}

template <class T>
std::optional<T> ParseNumber(const QString& text) {
  const QByteArray bytes = text.toLatin1();
  const char* first = bytes.constData();
  const char* last = first + bytes.size();
  if constexpr (std::is_integral_v<T>) {
    if (first != last && *first == '+') ++first;
  }
  T value{};
  const auto [end, error] = std::from_chars(first, last, value);
  if (error != std::errc() || end != last || first == last) return std::nullopt;
  return value;
}

QString FormatFloat(double value) {
  char text[64];
  const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 15);
  return QString::fromLatin1(text, result.ptr - text);
}

// The published properties: those past QObject's own objectName.
int FirstPublished() { return QObject::staticMetaObject.propertyCount(); }

bool IsObjectProperty(const QMetaProperty& property) {
  return property.metaType().flags() & QMetaType::PointerToQObject;
}

QObject* NestedObject(const QMetaProperty& property, const QObject& object) {
  return property.read(&object).value<QObject*>();
}

// A member name of an enumeration or a boolean, case ignored.
std::optional<int> EnumValue(const QMetaProperty& property, const QString& text) {
  if (property.metaType().id() == QMetaType::Bool) {
    if (text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) return 1;
    if (text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) return 0;
    return std::nullopt;
  }
  const QMetaEnum meta = property.enumerator();
  for (int i = 0; i < meta.keyCount(); ++i)
    if (text.compare(QLatin1String(meta.key(i)), Qt::CaseInsensitive) == 0) return meta.value(i);
  return std::nullopt;
}

void ApplyValue(const QMetaProperty& property, QObject& object, const QString& key, const QString& text) {
  const int type = property.metaType().id();
  if (type == QMetaType::Bool || property.isEnumType()) {
    const std::optional<int> value = EnumValue(property, text);
    if (!value) throw EQelBadInput(QStringLiteral("%1: \"%2\" is not a valid value").arg(key, text).toStdString());
    property.write(&object, type == QMetaType::Bool ? QVariant(*value != 0) : QVariant(*value));
  } else if (type == QMetaType::Int || type == QMetaType::LongLong) {
    // 64-bit values are read in the 32-bit range; text that does not parse keeps the
    // whole current value.
    if (const auto value = ParseNumber<int32_t>(text))
      property.write(&object, type == QMetaType::Int ? QVariant(*value) : QVariant(qlonglong(*value)));
  } else if (type == QMetaType::Float || type == QMetaType::Double) {
    if (const auto value = ParseNumber<double>(text))
      property.write(&object, type == QMetaType::Float ? QVariant(float(*value)) : QVariant(*value));
  } else if (type == QMetaType::QString) {
    property.write(&object, text);
  }
}

QString ValueText(const QMetaProperty& property, const QObject& object) {
  const QVariant value = property.read(&object);
  const int type = property.metaType().id();
  if (type == QMetaType::Bool) return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
  if (property.isEnumType()) return QString::fromLatin1(property.enumerator().valueToKey(value.toInt()));
  if (type == QMetaType::Int || type == QMetaType::LongLong) return QString::number(value.toLongLong());
  if (type == QMetaType::Float) return FormatFloat(double(value.toFloat()));
  if (type == QMetaType::Double) return FormatFloat(value.toDouble());
  if (type == QMetaType::QString) return value.toString();
  return {};
}

}  // namespace

QString AudioClassName(const QMetaObject& meta) {
  const QString name = QString::fromLatin1(meta.className());
  const qsizetype colons = name.lastIndexOf(QLatin1String("::"));
  return colons < 0 ? name : name.mid(colons + 2);
}

void ApplyParameters(const QString& prefix, QObject& object, const QStringList& lines) {
  const QMetaObject& meta = *object.metaObject();
  for (int i = FirstPublished(); i < meta.propertyCount(); ++i) {
    const QMetaProperty property = meta.property(i);
    if (IsObjectProperty(property)) {
      if (QObject* nested = NestedObject(property, object))
        ApplyParameters(prefix + AudioClassName(*nested->metaObject()) + '.', *nested, lines);
      continue;
    }
    if (!property.isWritable()) continue;
    const QString key = prefix + QString::fromLatin1(property.name());
    const QString text = ValueOf(lines, key);
    if (!text.isEmpty()) ApplyValue(property, object, key, text);
  }
  if (auto* collection = qobject_cast<TAudioParameterCollection*>(&object)) {
    // Always cleared: a list without a count line empties the collection.
    const int count = ParseNumber<int32_t>(ValueOf(lines, prefix + QLatin1String("count"))).value_or(0);
    collection->Clear();
    for (int k = 1; k <= count; ++k) ApplyParameters(prefix + QString::number(k) + '.', *collection->Add(), lines);
  }
}

void CollectParameters(const QString& prefix, const QObject& object, QStringList& lines) {
  const QMetaObject& meta = *object.metaObject();
  for (int i = FirstPublished(); i < meta.propertyCount(); ++i) {
    const QMetaProperty property = meta.property(i);
    if (IsObjectProperty(property)) {
      if (const QObject* nested = NestedObject(property, object))
        CollectParameters(prefix + AudioClassName(*nested->metaObject()) + '.', *nested, lines);
      continue;
    }
    const QString text = ValueText(property, object);
    if (!text.isEmpty()) lines << prefix + QString::fromLatin1(property.name()) + '=' + text;
  }
  if (const auto* collection = qobject_cast<const TAudioParameterCollection*>(&object)) {
    lines << prefix + QLatin1String("count=") + QString::number(collection->Count());
    for (int k = 1; k <= collection->Count(); ++k)
      CollectParameters(prefix + QString::number(k) + '.', *collection->Item(k - 1), lines);
  }
}
