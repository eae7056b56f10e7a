#include "apps/engine/core/ParamHolder.h"

#include <QObject>
#include <QVariant>
#include <QRect>
#include <cstring>

using fenwix::platform::Registry;
using fenwix::platform::RegValue;

namespace {

std::optional<fenwix::platform::RegRoot> HiveOf(TRootKey root) {
  switch (root) {
    case RK_CURRENT_USER: return fenwix::platform::HKEY_CURRENT_USER;
    case RK_LOCAL_MACHINE: return fenwix::platform::HKEY_LOCAL_MACHINE;
    default: return std::nullopt;  // no store of that root here
  }
}

// The text property a control keeps its text in, in order of preference.
const char* TextProperty(const QObject& comp) {
  for (const char* name : {"text", "fileName", "directory", "initialDir", "caption", "plainText"})
    if (comp.metaObject()->indexOfProperty(name) >= 0) return name;
  return nullptr;
}

}  // namespace

TParamHolder::TParamHolder() = default;

void TParamHolder::SetActive(bool value) {
  FKey.reset();
  FActive = false;
  if (!value) return;
  const auto hive = HiveOf(FRegRoot);
  if (!hive) return;
  auto key = std::make_unique<Registry>(*hive);
  const QString path = QStringLiteral("\\") + GetFullKeyName();
  try {
    if (FAccess == OM_READONLY) {
      FCreated = false;
      if (!key->OpenKeyReadOnly(path)) return;
    } else {
      FCreated = !key->KeyExists(path);
      if (!key->OpenKey(path, true)) return;
    }
  } catch (const fenwix::platform::ERegistryException&) {
    return;
  }
  FKey = std::move(key);
  FActive = true;
}

void TParamHolder::Reapply() { SetActive(FActive); }

bool TParamHolder::Exists() const {
  const auto hive = HiveOf(FRegRoot);
  return hive && Registry(*hive).KeyExists(QStringLiteral("\\") + GetFullKeyName());
}

void TParamHolder::SetBaseKey(const QString& value) {
  static const std::pair<const char*, TRootKey> kRoots[] = {{"HKEY_CLASSES_ROOT", RK_CLASSES_ROOT},
                                                            {"HKEY_CURRENT_USER", RK_CURRENT_USER},
                                                            {"HKEY_LOCAL_MACHINE", RK_LOCAL_MACHINE},
                                                            {"HKEY_USERS", RK_USERS},
                                                            {"HKEY_CURRENT_CONFIG", RK_CURRENT_CONFIG}};
  QString key = value;
  const QString upper = key.toUpper();
  for (const auto& [name, root] : kRoots) {
    const qsizetype at = upper.indexOf(QLatin1String(name));
    if (at == 0 || at == 1) {
      FRegRoot = root;
      key = key.mid(at + static_cast<qsizetype>(std::strlen(name)));
      break;
    }
  }
  while (key.startsWith(QLatin1Char('\\'))) key.remove(0, 1);
  FBaseKey = key;
  Reapply();
}

void TParamHolder::SetRegRoot(TRootKey value) {
  FRegRoot = value;
  Reapply();
}

void TParamHolder::SetSubKey(const QString& value) {
  FSubKey = value.startsWith(QLatin1Char('\\')) ? value.mid(1) : value;
  Reapply();
}

void TParamHolder::SetAccess(TOpenMode value) {
  FAccess = value;
  Reapply();
}

QString TParamHolder::GetFullKeyName() const {
  QString name = FBaseKey;
  if (!name.endsWith(QLatin1Char('\\'))) name += QLatin1Char('\\');
  name += FSubKey;
  while (name.endsWith(QLatin1Char('\\'))) name.chop(1);
  return name;
}

bool TParamHolder::ValueExists(const QString& Name) const { return FActive && FKey->ValueExists(Name); }

bool TParamHolder::EraseValue(const QString& Name) {
  if (!ValueExists(Name) || FAccess == OM_READONLY) return false;
  return FKey->DeleteValue(Name);
}

bool TParamHolder::EraseKey() {
  SetActive(false);
  const auto hive = HiveOf(FRegRoot);
  return hive && Registry(*hive).DeleteKey(QStringLiteral("\\") + GetFullKeyName());
}

void TParamHolder::GetSubKeyList(QStringList& list) const {
  list.clear();
  if (FActive) list = FKey->GetKeyNames();
}

void TParamHolder::GetValuesList(QStringList& list) const {
  list.clear();
  if (FActive) list = FKey->GetValueNames();
}

std::optional<RegValue> TParamHolder::Read(const QString& name) const {
  if (!FActive) return std::nullopt;
  try {
    return FKey->ReadValue(name);
  } catch (const fenwix::platform::ERegistryException&) {
    return std::nullopt;
  }
}

bool TParamHolder::Write(const QString& name, const RegValue& value) {
  if (FAccess == OM_READONLY) return false;
  if (!FActive) return true;
  try {
    FKey->WriteValue(name, value);
    return true;
  } catch (const fenwix::platform::ERegistryException&) {
    return false;
  }
}

int32_t TParamHolder::GetInteger(const QString& Value, int32_t Default) const {
  const auto v = Read(Value);
  return v && v->Type() == fenwix::platform::REG_DWORD ? static_cast<int32_t>(v->AsDword()) : Default;
}

QString TParamHolder::GetString(const QString& Value, const QString& Default) const {
  const auto v = Read(Value);
  if (!v || v->Type() != fenwix::platform::REG_SZ) return Default;
  // The text as stored, without the terminators a foreign writer may have left in it.
  QString text = v->Text();
  while (text.endsWith(QChar(0))) text.chop(1);
  return text;
}

bool TParamHolder::GetBoolean(const QString& Value, bool Default) const {
  const auto v = Read(Value);
  return v && v->Type() == fenwix::platform::REG_DWORD ? v->AsDword() != 0 : Default;
}

QDateTime TParamHolder::GetDateTime(const QString& Value, const QDateTime& Default) const {
  const auto v = Read(Value);
  if (!v || v->Type() != fenwix::platform::REG_BINARY || v->Bytes().size() != 8) return Default;
  // The Delphi date-time: days since 1899-12-30 as a double, the fraction the time of day.
  double days = 0;
  std::memcpy(&days, v->Bytes().constData(), 8);
  const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0));
  return epoch.addMSecs(static_cast<qint64>(days * 86400000.0 + (days < 0 ? -0.5 : 0.5)));
}

QByteArray TParamHolder::GetData(const QString& Value) const {
  const auto v = Read(Value);
  return v && v->Type() == fenwix::platform::REG_BINARY ? v->Bytes() : QByteArray();
}

bool TParamHolder::SetInteger(const QString& Value, int32_t Data) {
  return Write(Value, RegValue::Dword(static_cast<uint32_t>(Data)));
}

bool TParamHolder::SetString(const QString& Value, const QString& Data) { return Write(Value, RegValue::String(Data)); }

bool TParamHolder::SetBoolean(const QString& Value, bool Data) { return SetInteger(Value, Data ? 1 : 0); }

bool TParamHolder::SetDateTime(const QString& Value, const QDateTime& Data) {
  const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0));
  const double days = static_cast<double>(epoch.msecsTo(Data)) / 86400000.0;
  QByteArray bytes(8, '\0');
  std::memcpy(bytes.data(), &days, 8);
  return SetData(Value, bytes);
}

bool TParamHolder::SetData(const QString& Value, const QByteArray& Data) {
  return Write(Value, RegValue::Binary(Data));
}

bool TParamHolder::SaveProperty(const QObject& comp, const char* property) {
  if (!property || comp.metaObject()->indexOfProperty(property) < 0) return false;
  const QVariant value = comp.property(property);
  if (value.typeId() == QMetaType::QString) return SetString(comp.objectName(), value.toString());
  return SetInteger(comp.objectName(), static_cast<int32_t>(value.toDouble()));
}

bool TParamHolder::LoadProperty(QObject& comp, const char* property, const QVariant& fallback) {
  if (!property || comp.metaObject()->indexOfProperty(property) < 0) return false;
  QVariant value = fallback;
  if (fallback.typeId() == QMetaType::QString)
    value = GetString(comp.objectName(), fallback.toString());
  else
    value = GetInteger(comp.objectName(), fallback.toInt());
  const bool blocked = comp.blockSignals(true);  // no change events while a text is set
  comp.setProperty(property, value);
  comp.blockSignals(blocked);
  return true;
}

bool TParamHolder::SaveItemIndex(const QObject& aComp) { return SaveProperty(aComp, "currentIndex"); }
bool TParamHolder::LoadItemIndex(QObject& aComp, int aDefault) { return LoadProperty(aComp, "currentIndex", aDefault); }
bool TParamHolder::SaveText(const QObject& aComp) { return SaveProperty(aComp, TextProperty(aComp)); }
bool TParamHolder::LoadText(QObject& aComp, const QString& aDefault) {
  return LoadProperty(aComp, TextProperty(aComp), aDefault);
}
bool TParamHolder::SaveChecked(const QObject& aComp) { return SaveProperty(aComp, "checked"); }
bool TParamHolder::LoadChecked(QObject& aComp, bool aDefault) {
  if (aComp.metaObject()->indexOfProperty("checked") < 0) return false;
  aComp.setProperty("checked", GetInteger(aComp.objectName(), aDefault ? 1 : 0) != 0);
  return true;
}
bool TParamHolder::SaveValue(const QObject& aComp) { return SaveProperty(aComp, "value"); }
bool TParamHolder::LoadValue(QObject& aComp, int aDefault) { return LoadProperty(aComp, "value", aDefault); }
bool TParamHolder::SavePosition(const QObject& aComp) { return SaveProperty(aComp, "sliderPosition"); }
bool TParamHolder::LoadPosition(QObject& aComp, int aDefault) {
  return LoadProperty(aComp, "sliderPosition", aDefault);
}

// The placement through the control's "geometry" property, so any widget serves.
bool TParamHolder::SaveFormPlacement(const QObject& aControl) {
  if (aControl.metaObject()->indexOfProperty("geometry") < 0) return false;
  const QString n = aControl.objectName();
  const QRect g = aControl.property("geometry").toRect();
  return SetInteger(n + QStringLiteral(".Left"), g.left()) && SetInteger(n + QStringLiteral(".Top"), g.top()) &&
         SetInteger(n + QStringLiteral(".Height"), g.height()) && SetInteger(n + QStringLiteral(".Width"), g.width());
}

bool TParamHolder::LoadFormPlacement(QObject& aControl) {
  if (aControl.metaObject()->indexOfProperty("geometry") < 0) return false;
  const QString n = aControl.objectName();
  const QRect g = aControl.property("geometry").toRect();
  aControl.setProperty("geometry", QRect(GetInteger(n + QStringLiteral(".Left"), g.left()),
                                         GetInteger(n + QStringLiteral(".Top"), g.top()),
                                         GetInteger(n + QStringLiteral(".Width"), g.width()),
                                         GetInteger(n + QStringLiteral(".Height"), g.height())));
  return true;
}
