// PutToComp and GetFromComp: the settings copied into and out of the form controls
// that bear their names, through the published-property adaptor.

#include <QFont>
#include <QLocale>
#include <QMetaEnum>
#include <initializer_list>
#include <optional>

#include "foundation/controls/PropValueText.h"
#include "foundation/controls/PublishedProps.h"
#include "foundation/settings/QelSettings.h"

namespace {

using Kind = TQelSettings::TSettingKind;

bool IsFont(const QMetaProperty& p) { return p.metaType().id() == QMetaType::QFont; }

// The first of names that component publishes.
std::optional<TPublishedProp> FirstProp(QObject* component, std::initializer_list<const char*> names) {
  for (const char* name : names) {
    if (auto prop = FindPublishedProp(component, QString::fromLatin1(name))) return prop;
  }
  return std::nullopt;
}

// The position of an enumeration value among its identifiers; -1 when it has none.
int OrdinalOf(const QMetaProperty& p, int value) {
  const QMetaEnum e = p.enumerator();
  for (int i = 0; i < e.keyCount(); ++i) {
    if (e.value(i) == value) return i;
  }
  return -1;
}

int IntegerOf(Kind kind, const QVariant& value) {
  return kind == Kind::Character ? static_cast<uint8_t>(value.value<char>()) : value.toInt();
}

QVariant IntegerSetting(Kind kind, int value) {
  return kind == Kind::Character ? QVariant::fromValue(static_cast<char>(value)) : QVariant(value);
}

// The setting's value as the text its own published form gives.
QString SettingText(const QMetaProperty& p, Kind kind, const QVariant& value) {
  switch (kind) {
    case Kind::Boolean: return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case Kind::Enumeration: return QString::fromLatin1(p.enumerator().valueToKey(value.toInt()));
    case Kind::Integer: return QString::number(value.toInt());
    case Kind::Character: {
      const char c = value.value<char>();
      return c ? QString(QChar::fromLatin1(c)) : QString();
    }
    case Kind::Float: return QLocale::c().toString(value.toDouble(), 'g', 9);
    case Kind::Int64: return QString::number(value.toLongLong());
    case Kind::Text:
    case Kind::Unsupported: return value.toString();
  }
  return {};
}

// A text in the setting's own form (as SettingText gives it) read back; none when it
// does not convert.
std::optional<QVariant> SettingFromText(const QMetaProperty& p, Kind kind, const QString& text) {
  bool ok = false;
  const QString t = text.trimmed();
  switch (kind) {
    case Kind::Boolean:
      if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) return QVariant(true);
      if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) return QVariant(false);
      return std::nullopt;
    case Kind::Enumeration: {
      const int value = p.enumerator().keyToValue(t.toLatin1().constData(), &ok);
      return ok ? std::optional<QVariant>(value) : std::nullopt;
    }
    case Kind::Integer: {
      const int value = t.toInt(&ok);
      return ok ? std::optional<QVariant>(value) : std::nullopt;
    }
    case Kind::Character:
      if (text.isEmpty()) return QVariant::fromValue(char(0));
      return text.at(0).unicode() < 256
                 ? std::optional<QVariant>(QVariant::fromValue(static_cast<char>(text.at(0).unicode())))
                 : std::nullopt;
    case Kind::Float: {
      const float value = QLocale::c().toFloat(t, &ok);
      return ok ? std::optional<QVariant>(value) : std::nullopt;
    }
    case Kind::Int64: {
      const qlonglong value = t.toLongLong(&ok);
      return ok ? std::optional<QVariant>(value) : std::nullopt;
    }
    case Kind::Text:
    case Kind::Unsupported: return QVariant(text);
  }
  return std::nullopt;
}

// The base's own property of the setting's name takes the value.
bool PutToBase(QObject* base, const QMetaProperty& p, Kind kind, const QVariant& value) {
  const std::optional<TPublishedProp> target = FindPublishedProp(base, QString::fromLatin1(p.name()));
  if (!target) return false;
  if (IsFont(p) || target->Kind == TPublishedKind::Class) {
    target->Set(value);
  } else {
    TextToPropValue(*target, SettingText(p, kind, value));
  }
  return true;
}

void PutToComponent(QObject* comp, const QMetaProperty& p, Kind kind, const QVariant& value) {
  if (IsFont(p)) {
    if (auto font = FindPublishedProp(comp, QStringLiteral("Font"))) font->Set(value);
    return;
  }
  switch (kind) {
    case Kind::Integer:
    case Kind::Character: {
      const int number = IntegerOf(kind, value);
      if (auto target = FirstProp(comp, {"ItemIndex", "Text", "Position", "Value"})) {
        if (target->Kind == TPublishedKind::String) {
          target->Set(QString::number(number));
        } else {
          target->Set(number);
        }
      }
      return;
    }
    case Kind::Boolean:
      if (auto checked = FindPublishedProp(comp, QStringLiteral("Checked"))) {
        checked->Set(value.toBool() ? 1 : 0);
      } else if (auto index = FindPublishedProp(comp, QStringLiteral("ItemIndex"))) {
        index->Set(value.toBool() ? 1 : 0);
      }
      return;
    case Kind::Enumeration:
      if (auto index = FindPublishedProp(comp, QStringLiteral("ItemIndex"))) index->Set(OrdinalOf(p, value.toInt()));
      return;
    case Kind::Float:
      if (auto target = FirstProp(comp, {"DateTime", "Time", "Date"})) target->Set(value.toDouble());
      return;
    case Kind::Int64:
    case Kind::Text:
    case Kind::Unsupported: {
      const QString text = SettingText(p, kind, value);
      if (IsListBox(comp)) {
        const auto items = FindPublishedProp(comp, QStringLiteral("Items"));
        const auto index = FindPublishedProp(comp, QStringLiteral("ItemIndex"));
        if (items && index)
          index->Set(text.isEmpty() ? -1 : static_cast<int>(items->Get().toStringList().indexOf(text)));
      } else if (auto target = FirstProp(comp, {"Text", "Caption"})) {
        target->Set(text);
      }
      return;
    }
  }
}

// The control's value for the setting; none when the control has no fitting property.
std::optional<QVariant> GetFromComponent(QObject* comp, const QMetaProperty& p, Kind kind) {
  if (IsFont(p)) {
    const auto font = FindPublishedProp(comp, QStringLiteral("Font"));
    return font ? std::optional<QVariant>(font->Get()) : std::nullopt;
  }
  switch (kind) {
    case Kind::Integer:
    case Kind::Character: {
      const auto source = FirstProp(comp, {"ItemIndex", "Text", "Position", "Value"});
      if (!source) return std::nullopt;
      if (source->Kind == TPublishedKind::String) {
        bool ok = false;
        const int number = source->Get().toString().trimmed().toInt(&ok);
        return IntegerSetting(kind, ok ? number : 0);
      }
      return IntegerSetting(kind, source->Get().toInt());
    }
    case Kind::Boolean:
    case Kind::Enumeration: {
      const auto source = FirstProp(comp, {"ItemIndex", "Checked"});
      if (!source) return std::nullopt;
      const int ordinal = source->Get().toInt();
      if (kind == Kind::Boolean) {
        return ordinal == 0 || ordinal == 1 ? std::optional<QVariant>(ordinal == 1) : std::nullopt;
      }
      const QMetaEnum e = p.enumerator();
      return ordinal >= 0 && ordinal < e.keyCount() ? std::optional<QVariant>(e.value(ordinal)) : std::nullopt;
    }
    case Kind::Float: {
      const auto source = FirstProp(comp, {"DateTime", "Time", "Date"});
      return source ? std::optional<QVariant>(static_cast<float>(source->Get().toDouble())) : std::nullopt;
    }
    case Kind::Int64:
    case Kind::Text:
    case Kind::Unsupported: {
      if (IsListBox(comp)) {
        const auto items = FindPublishedProp(comp, QStringLiteral("Items"));
        const auto index = FindPublishedProp(comp, QStringLiteral("ItemIndex"));
        if (!items || !index) return std::nullopt;
        const QStringList lines = items->Get().toStringList();
        const int row = index->Get().toInt();
        return SettingFromText(p, kind, row >= 0 && row < lines.size() ? lines[row] : QString());
      }
      const auto source = FirstProp(comp, {"Text", "FontName", "Caption"});
      return source ? SettingFromText(p, kind, source->Get().toString()) : std::nullopt;
    }
  }
  return std::nullopt;
}

}  // namespace

void TQelSettings::PutToComp(QObject* form) const {
  if (!form) return;
  for (const QMetaProperty& p : SettingProperties()) {
    const Kind kind = SettingKind(p);
    const QVariant value = p.read(this);
    if (PutToBase(form, p, kind, value)) continue;
    if (QObject* comp = FindComponent(form, QString::fromLatin1(p.name()))) PutToComponent(comp, p, kind, value);
  }
}

void TQelSettings::GetFromComp(QObject* form) {
  if (!form) return;
  for (const QMetaProperty& p : SettingProperties()) {
    const Kind kind = SettingKind(p);
    const QString name = QString::fromLatin1(p.name());
    if (const auto own = FindPublishedProp(form, name)) {
      // The base's own property: objects by reference, everything else through its text.
      if (IsFont(p) || own->Kind == TPublishedKind::Class) {
        p.write(this, own->Get());
      } else if (const auto value = SettingFromText(p, kind, PropValueToText(*own))) {
        p.write(this, *value);
      }
      continue;
    }
    QObject* comp = FindComponent(form, name);
    if (!comp) continue;
    if (const auto value = GetFromComponent(comp, p, kind)) p.write(this, *value);
  }
}
