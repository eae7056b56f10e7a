#include "authoring/menu/MenuStyleProps.h"

#include <QMetaProperty>

#include "authoring/menu/MenuProps.h"
#include "dvd/subtitlestyle/TypeSettingEntry.h"

namespace {
const QString kFont = QStringLiteral("Font");
}

std::vector<std::pair<QString, QString>> StyleValues(const TTypeSettingEntry& style) {
  std::vector<std::pair<QString, QString>> values;
  const QMetaObject& meta = TTypeSettingEntry::staticMetaObject;
  for (int i = 0; i < meta.propertyCount(); ++i) {
    const QMetaProperty prop = meta.property(i);
    const QString name = QString::fromLatin1(prop.name());
    if (name == kFont) {
      const TFont& f = style.Font();
      values.emplace_back(QStringLiteral("Font.Name"), f.Name);
      values.emplace_back(QStringLiteral("Font.Height"), QString::number(f.Height));
      values.emplace_back(QStringLiteral("Font.Style"), QString::number(f.Style));
      values.emplace_back(QStringLiteral("Font.Color"), QString::number(f.Color));
      continue;
    }
    const QVariant v = prop.readOnGadget(&style);
    const QMetaType type = v.metaType();
    if (type.id() == QMetaType::Bool)
      values.emplace_back(name, TPropText<bool>::ToText(v.toBool()));
    else if (type.id() == QMetaType::QString || type.flags().testFlag(QMetaType::IsEnumeration))
      values.emplace_back(name, v.toString());
    else  // the integers, small ones included (a quint8 would read as a character)
      values.emplace_back(name, QString::number(v.toLongLong()));
  }
  return values;
}

bool SetStyleValue(TTypeSettingEntry& style, const QString& name, const QString& text) {
  if (name.startsWith(kFont + QLatin1Char('.'))) {
    TFont f = style.Font();
    const QString part = name.mid(kFont.size() + 1);
    if (part == QLatin1String("Name")) {
      f.Name = text;
    } else if (part == QLatin1String("Height")) {
      const auto v = TPropText<int32_t>::FromText(text);
      if (!v) return false;
      f.Height = *v;
    } else if (part == QLatin1String("Style")) {
      const auto v = TPropText<uint8_t>::FromText(text);
      if (!v) return false;
      f.Style = *v;
    } else if (part == QLatin1String("Color")) {
      const auto v = TPropText<uint32_t>::FromText(text);
      if (!v) return false;
      f.Color = *v;
    } else {
      return false;
    }
    style.SetFont(f);
    return true;
  }
  const QMetaObject& meta = TTypeSettingEntry::staticMetaObject;
  const int i = meta.indexOfProperty(name.toLatin1().constData());
  if (i < 0 || name == kFont) return false;
  const QMetaProperty prop = meta.property(i);
  QVariant v;
  if (prop.metaType().flags().testFlag(QMetaType::IsEnumeration)) {
    // By name only: the text must name a value exactly.
    v = text.trimmed();
    if (!v.convert(prop.metaType()) || v.toString() != text.trimmed()) return false;
  } else if (prop.metaType().id() == QMetaType::Bool) {
    const auto b = TPropText<bool>::FromText(text);
    if (!b) return false;
    v = *b;
  } else if (prop.metaType().id() == QMetaType::QString) {
    v = text;
  } else {
    bool ok = false;
    const qlonglong n = text.trimmed().toLongLong(&ok);
    if (!ok) return false;
    v = n;
    if (!v.convert(prop.metaType()) || v.toLongLong() != n) return false;
  }
  return prop.writeOnGadget(&style, v);
}
