/*
 * Loads and saves a settings object by walking its Qt properties and converting each one between a
 * QVariant and a typed registry value. SettingKind chooses the conversion: ReadSetting turns a
 * stored value into a property value, and StoredForm gives the one form that is written, so both
 * switches must cover the same kinds. LoadFromRegistry reads the key in one go, pushes the values
 * through the property setters, and calls WriteSettings only when something is missing, damaged or
 * stored in another form. Names whose read failed travel to WriteSettings as a skip set, so the
 * load leaves them in the store.
 */
#include "foundation/settings/QelSettings.h"

#include <QMetaEnum>
#include <QMetaType>
#include <QSet>
#include <QVariant>
#include <limits>
#include <optional>

#include "foundation/log/Log.h"
#include "foundation/settings/Extended80.h"
#include "foundation/settings/QelProduct.h"
#include "foundation/system/FileHelpers.h"
#include "foundation/system/VersionInfo.h"
#include "platform/base/QelError.h"
#include "platform/registry/Registry.h"

namespace {

using fenwix::platform::ERegistryException;
using fenwix::platform::HKEY_CURRENT_USER;
using fenwix::platform::RegDataType;
using fenwix::platform::Registry;
using fenwix::platform::RegistryStore;
using fenwix::platform::RegValue;
using Kind = TQelSettings::TSettingKind;

// For a value that was read but does not fit its property. The load that reports it also writes
// the current setting over it, unlike the values reported by ReportUnreadSetting.
void ReportDamagedSetting(const QString& key, const QString& name, const char* typeName) {
  AddToLog(LK_WARNING, QStringLiteral("Settings %1: the value \"%2\" cannot be read as %3; the current value is kept")
                           .arg(key, name, QLatin1String(typeName)));
}

// For a store error on a single value. The caller also puts the name into the skip set, which is
// what makes the last part of the message true.
void ReportUnreadSetting(const QString& key, const QString& name, const ERegistryException& e) {
  AddToLog(LK_WARNING,
           QStringLiteral("Settings %1: the value \"%2\" cannot be read (%3); the current value is kept and the "
                          "stored one is left as it is")
               .arg(key, name, QString::fromUtf8(e.what())));
}

// Runs in the constructor's initializer list, so when it throws no settings object comes into
// being. Passing a path to the constructor avoids the product lookup.
QString RunningProductPath() {
  const TQelProduct* product = GetRunningProduct();
  if (!product) {
    throw EQelError("The running program is not in the product table, so its settings key is unknown: " +
                    GetModulePath().toStdString());
  }
  return GetProductRegistryPath(*product, false, false);
}

bool IsText(const RegValue& v) {
  return v.Type() == fenwix::platform::REG_SZ || v.Type() == fenwix::platform::REG_EXPAND_SZ;
}

// Tries the words first, then a decimal number: " yes " gives true, "0" false, "2" true. Empty
// text or "maybe" gives nullopt, which the load treats as damaged.
std::optional<QVariant> ReadBoolean(const RegValue& v) {
  if (v.Type() == fenwix::platform::REG_DWORD) return QVariant(v.AsDword() != 0);
  if (!IsText(v)) return std::nullopt;
  const QString text = v.Text().trimmed().toUpper();
  if (text == u"TRUE" || text == u"YES" || text == u"Y") return QVariant(true);
  if (text == u"FALSE" || text == u"NO" || text == u"N") return QVariant(false);
  bool ok = false;
  const qlonglong number = text.toLongLong(&ok);
  if (!ok) return std::nullopt;
  return QVariant(number != 0);
}

// Yields a value only if the enumeration declares it. Identifiers are tried before numbers, so
// "msp_ask" finds MSP_ASK, and "3" is taken as the enumerator's value, not its position in the
// list.
std::optional<QVariant> ReadEnumeration(const RegValue& v, const QMetaProperty& p) {
  const QMetaEnum e = p.enumerator();
  std::optional<int> ordinal;
  if (v.Type() == fenwix::platform::REG_DWORD) {
    // Signed, so that an enumerator with a negative value can be matched: 0xFFFFFFFF becomes -1.
    ordinal = static_cast<int32_t>(v.AsDword());
  } else if (IsText(v)) {
    const QString text = v.Text().trimmed();
    for (int i = 0; i < e.keyCount(); ++i) {
      if (text.compare(QLatin1String(e.key(i)), Qt::CaseInsensitive) == 0) return QVariant(e.value(i));
    }
    bool ok = false;
    const int number = text.toInt(&ok);
    if (ok) ordinal = number;
  }
  // valueToKey returns null for a number that no enumerator has, which keeps undeclared values out
  // of the property.
  if (!ordinal || !e.valueToKey(*ordinal)) return std::nullopt;
  return QVariant(*ordinal);
}

// The DWORD is taken as two's complement, the reverse of the cast in StoredForm: 0xFFFFFFEE reads
// as -18. Decimal text is accepted too, and fails when it does not fit an int.
std::optional<QVariant> ReadInteger(const RegValue& v) {
  if (v.Type() == fenwix::platform::REG_DWORD) return QVariant(static_cast<int32_t>(v.AsDword()));
  if (!IsText(v)) return std::nullopt;
  bool ok = false;
  const int number = v.Text().trimmed().toInt(&ok);
  return ok ? std::optional<QVariant>(number) : std::nullopt;
}

// A code above 0xFF is refused rather than cut to its low byte, which would be another character.
std::optional<QVariant> ReadCharacter(const RegValue& v) {
  if (v.Type() != fenwix::platform::REG_DWORD || v.AsDword() > 0xFF) return std::nullopt;
  return QVariant::fromValue(static_cast<char>(v.AsDword()));
}

// The length test has to come first: the fixed-extent span needs exactly 10 bytes behind the
// pointer.
std::optional<QVariant> ReadFloat(const RegValue& v) {
  if (v.Type() != fenwix::platform::REG_BINARY || v.Bytes().size() != 10) return std::nullopt;
  const auto* data = reinterpret_cast<const uint8_t*>(v.Bytes().constData());
  return QVariant(FloatFromExtended(std::span<const uint8_t, 10>(data, 10)));
}

std::optional<QVariant> ReadInt64(const RegValue& v) {
  if (!IsText(v)) return std::nullopt;
  bool ok = false;
  const qlonglong number = v.Text().trimmed().toLongLong(&ok);
  return ok ? std::optional<QVariant>(QVariant::fromValue<qint64>(number)) : std::nullopt;
}

// nullopt means that the value is of no use for this property; the caller then keeps the current
// one. Text is taken as it stands, blanks and empty strings included, while the textual forms of
// the other kinds are trimmed.
std::optional<QVariant> ReadSetting(const RegValue& v, const QMetaProperty& p) {
  switch (TQelSettings::SettingKind(p)) {
    case Kind::Boolean: return ReadBoolean(v);
    case Kind::Enumeration: return ReadEnumeration(v, p);
    case Kind::Integer: return ReadInteger(v);
    case Kind::Character: return ReadCharacter(v);
    case Kind::Float: return ReadFloat(v);
    case Kind::Int64: return ReadInt64(v);
    case Kind::Text: return IsText(v) ? std::optional<QVariant>(v.Text()) : std::nullopt;
    case Kind::Unsupported: break;
  }
  return std::nullopt;
}

// The counterpart of ReadSetting. LoadFromRegistry also compares its result with what is stored,
// so changing a form here makes the next load rewrite the values saved in the old one.
RegValue StoredForm(const QVariant& value, const QMetaProperty& p) {
  switch (TQelSettings::SettingKind(p)) {
    case Kind::Boolean: return RegValue::String(value.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
    case Kind::Enumeration: return RegValue::String(QLatin1String(p.enumerator().valueToKey(value.toInt())));
    case Kind::Integer: return RegValue::Dword(static_cast<uint32_t>(value.toInt()));
    // Through uint8_t, because char may be signed: code 0xE9 would otherwise be sign-extended to
    // 0xFFFFFFE9, which ReadCharacter refuses.
    case Kind::Character: return RegValue::Dword(static_cast<uint8_t>(value.value<char>()));
    case Kind::Float: {
      const TExtended80 bytes = ExtendedFromFloat(value.toFloat());
      return RegValue::Binary(QByteArray(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }
    case Kind::Int64: return RegValue::String(QString::number(value.toLongLong()));
    case Kind::Text: return RegValue::String(value.toString());
    case Kind::Unsupported: break;
  }
  return {};
}

}  // namespace

TQelSettings::TQelSettings(const QString& fullRegistryPath, QObject* parent)
    : QObject(parent), FFullRegistryPath(fullRegistryPath.isEmpty() ? RunningProductPath() : fullRegistryPath) {
  // AppVersion is itself a setting, so it must hold its text before a first save writes the key.
  GetModuleVersionText(nullptr, FAppVersion);
}

TQelSettings::TSettingKind TQelSettings::SettingKind(const QMetaProperty& property) {
  // Must come before the switch: an enumeration has a meta type of its own and would end in the
  // default branch as Unsupported.
  if (property.isEnumType()) return Kind::Enumeration;
  switch (property.metaType().id()) {
    case QMetaType::Bool: return Kind::Boolean;
    case QMetaType::Int: return Kind::Integer;
    case QMetaType::Char: return Kind::Character;
    case QMetaType::Float: return Kind::Float;
    case QMetaType::LongLong: return Kind::Int64;
    case QMetaType::QString: return Kind::Text;
    default: return Kind::Unsupported;
  }
}

// metaObject() is virtual, so this sees the subclass's properties. Starting after QObject's own
// keeps objectName out of the settings, and read-only properties are left out because a load could
// not set them.
QList<QMetaProperty> TQelSettings::SettingProperties() const {
  QList<QMetaProperty> list;
  const QMetaObject* meta = metaObject();
  for (int i = QObject::staticMetaObject.propertyCount(); i < meta->propertyCount(); ++i) {
    const QMetaProperty p = meta->property(i);
    if (SettingKind(p) != Kind::Unsupported && p.isWritable()) list.append(p);
  }
  return list;
}

bool TQelSettings::LoadFromRegistry() {
  const QList<QMetaProperty> properties = SettingProperties();
  // Names of the values that could not be read: they are never saved over, so a
  // store error costs no user value.
  QSet<QString> unread;
  bool changed = false;  // a value is missing, damaged or stored in another form
  try {
    Registry reg(HKEY_CURRENT_USER);
    // A hive that cannot be read is no first run: the settings keep their values.
    if (!reg.OpenKeyReadOnly(QStringLiteral("\\"))) {
      AddToLog(LK_WARNING, QStringLiteral("Settings %1: the registry cannot be read").arg(FFullRegistryPath));
      return false;
    }
    reg.CloseKey();
    if (!reg.KeyExists(FFullRegistryPath)) {
      SetDefaults();
      // With no key there is no stored value to protect, so nothing is skipped.
      return SaveToRegistry();
    }
    if (!reg.OpenKeyReadOnly(FFullRegistryPath)) {
      AddToLog(LK_WARNING, QStringLiteral("Settings %1: the key cannot be opened").arg(FFullRegistryPath));
      return false;
    }
    // One read for the whole key.
    const QHash<QString, RegistryStore::StoredValue> stored = reg.ReadValues();
    for (const QMetaProperty& p : properties) {
      const QString name = QString::fromLatin1(p.name());
      // Registry value names ignore case, hence the folded name as lookup key: Gen_Eject is sought
      // as gen_eject.
      const auto found = stored.constFind(name.toCaseFolded());
      if (found == stored.constEnd()) {
        changed = true;
        continue;
      }
      if (!found->value) {
        ReportUnreadSetting(FFullRegistryPath, name, ERegistryException(found->error));
        // Leaves changed alone: if this is the only trouble in the key, nothing is written at all.
        unread.insert(name);
        continue;
      }
      const std::optional<QVariant> value = ReadSetting(*found->value, p);
      if (!value) {
        ReportDamagedSetting(FFullRegistryPath, name, p.typeName());
        changed = true;
        continue;
      }
      p.write(this, *value);
      // Compares what the property returns after the write, since a setter or getter may adjust
      // the value. A stored "yes" comes back as "TRUE", differs, and causes a save.
      changed = changed || StoredForm(p.read(this), p) != *found->value;
    }
  } catch (const ERegistryException& e) {
    AddToLog(LK_WARNING, QStringLiteral("Settings %1: %2").arg(FFullRegistryPath, QString::fromUtf8(e.what())));
    return false;
  }
  // A key that holds every setting as it would be written needs no write.
  return !changed || WriteSettings(unread);
}

// The skip set belongs to a single load and is not kept, so an explicit save writes every setting.
bool TQelSettings::SaveToRegistry() const { return WriteSettings({}); }

bool TQelSettings::WriteSettings(const QSet<QString>& skipped) const {
  try {
    Registry reg(HKEY_CURRENT_USER);
    if (!reg.OpenKey(FFullRegistryPath, true)) return false;
    // One commit for the whole set: a save is all or nothing, and one disk flush.
    std::vector<std::pair<QString, RegValue>> values;
    for (const QMetaProperty& p : SettingProperties()) {
      const QString name = QString::fromLatin1(p.name());
      // Goes through the getter, so a setting whose getter substitutes a default for an empty
      // value is stored with that default.
      if (!skipped.contains(name)) values.emplace_back(name, StoredForm(p.read(this), p));
    }
    reg.WriteValues(values);
    return true;
  } catch (const ERegistryException&) {
    return false;
  }
}

// Copies only the two base fields; a subclass has to override this to copy its own settings. A
// null dest also fails the cast and is named "nil" in the message.
void TQelSettings::AssignTo(QObject* dest) const {
  auto* target = qobject_cast<TQelSettings*>(dest);
  if (!target) {
    const char* targetName = dest ? dest->metaObject()->className() : "nil";
    throw EQelError(std::string("Cannot assign a ") + metaObject()->className() + " to a " + targetName);
  }
  target->FFullRegistryPath = FFullRegistryPath;
  target->FAppVersion = FAppVersion;
}
