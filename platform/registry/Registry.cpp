/*
 * Works on one root's store through a current key, which is remembered as a path and a flag rather
 * than as an open handle. OpenKey sets the path and the value methods use it; typed readers go
 * through ReadTyped and single-value writers through WriteValue, so their checks sit in one place.
 * Key operations answer false when there is no store, while failed writes throw
 * ERegistryException. The listing methods answer empty without an open key.
 */
#include "platform/registry/Registry.h"

#include <algorithm>
#include <cstring>

namespace fenwix::platform {

namespace {

QString JoinKey(const QStringList& names) { return names.join(QLatin1Char('\\')); }

[[noreturn]] void Fail(const QString& message) { throw ERegistryException(message.toStdString()); }

}  // namespace

Registry::Registry(RegRoot root) : root_(root) {}

void Registry::SetRootKey(RegRoot root) {
  // The path belongs to the old root, so it goes together with the old store.
  CloseKey();
  root_ = root;
  store_.reset();
}

RegistryStore* Registry::Store() const {
  // Asked again each time no key is open, so a changed environment is followed.
  if (!store_ || !open_) {
    try {
      store_ = Hive(root_);
    } catch (const ERegistryException&) {
      // A hive that cannot be had becomes a null store; callers then answer false or empty, or
      // throw with their own message.
      store_.reset();
    }
  }
  return store_.get();
}

// A leading backslash makes key start at the root; otherwise it is joined to the open key. With
// "Software\A" open, "B" gives "Software\A\B", while "\B" leaves the open key out.
QString Registry::Resolve(const QString& key) const {
  QStringList names = SplitKeyPath(key);
  if (!key.startsWith(QLatin1Char('\\')) && open_) names = SplitKeyPath(current_) + names;
  return JoinKey(names);
}

bool Registry::OpenKey(const QString& key, bool canCreate) {
  // Resolved before CloseKey, because a relative key needs the current path. The old key is closed
  // even if the open then fails.
  const QString path = Resolve(key);
  CloseKey();
  RegistryStore* store = Store();
  if (!store) return false;
  bool exists = canCreate ? store->CreateKey(path) : store->KeyExists(path);
  if (!exists) return false;
  open_ = true;
  readOnly_ = false;
  current_ = path;
  return true;
}

bool Registry::OpenKeyReadOnly(const QString& key) {
  if (!OpenKey(key, false)) return false;
  readOnly_ = true;
  return true;
}

void Registry::CloseKey() {
  open_ = false;
  readOnly_ = false;
  current_.clear();
}

QString Registry::CurrentPath() const { return open_ ? current_ : QString(); }

// The key is made but not opened; the current key stays as it was.
bool Registry::CreateKey(const QString& key) {
  RegistryStore* store = Store();
  return store && store->CreateKey(Resolve(key));
}

bool Registry::KeyExists(const QString& key) const {
  RegistryStore* store = Store();
  return store && store->KeyExists(Resolve(key));
}

bool Registry::DeleteKey(const QString& key) {
  RegistryStore* store = Store();
  const QString path = Resolve(key);
  if (!store || !store->DeleteKey(path)) return false;
  const QString folded = path.toCaseFolded();
  const QString current = current_.toCaseFolded();
  // The added backslash keeps the deletion of "Soft" from closing "Software"; deleting "Software"
  // closes both "software" and "Software\A".
  if (open_ && (current == folded || current.startsWith(folded + QLatin1Char('\\')))) CloseKey();
  return true;
}

std::optional<RegValue> Registry::ReadValue(const QString& name) const {
  if (!open_) return std::nullopt;
  RegistryStore* store = Store();
  return store ? store->GetValue(current_, name) : std::nullopt;
}

QHash<QString, RegistryStore::StoredValue> Registry::ReadValues() const {
  RegistryStore* store = open_ ? Store() : nullptr;
  return store ? store->GetValues(current_) : QHash<QString, RegistryStore::StoredValue>();
}

// Throws when no key is open, when it was opened read-only and when the store refuses, so a return
// means the store took the value.
void Registry::WriteValue(const QString& name, const RegValue& value) {
  if (!open_) Fail(QStringLiteral("No registry key is open to write '%1'").arg(name));
  if (readOnly_) Fail(QStringLiteral("The registry key is open read-only to write '%1'").arg(name));
  RegistryStore* store = Store();
  if (!store || !store->SetValue(current_, name, value)) Fail(QStringLiteral("Failed to set data for '%1'").arg(name));
}

// Hands the whole set to the store in one call and throws once for it, without telling which value
// failed.
void Registry::WriteValues(const std::vector<std::pair<QString, RegValue>>& values) {
  if (!open_) Fail(QStringLiteral("No registry key is open to write %1 values").arg(values.size()));
  if (readOnly_) Fail(QStringLiteral("The registry key is open read-only to write %1 values").arg(values.size()));
  RegistryStore* store = Store();
  if (!store || !store->SetValues(current_, values))
    Fail(QStringLiteral("Failed to set %1 values of '%2'").arg(values.size()).arg(current_));
}

bool Registry::ValueExists(const QString& name) const { return ReadValue(name).has_value(); }

RegDataType Registry::GetDataType(const QString& name) const {
  auto value = ReadValue(name);
  return value ? value->Type() : REG_NONE;
}

int Registry::GetDataSize(const QString& name) const {
  auto value = ReadValue(name);
  return value ? value->WindowsDataSize() : -1;
}

QStringList Registry::GetValueNames() const {
  RegistryStore* store = open_ ? Store() : nullptr;
  return store ? store->ValueNames(current_) : QStringList();
}

QStringList Registry::GetKeyNames() const {
  RegistryStore* store = open_ ? Store() : nullptr;
  return store ? store->SubKeyNames(current_) : QStringList();
}

bool Registry::HasSubKeys() const { return !GetKeyNames().isEmpty(); }

bool Registry::DeleteValue(const QString& name) {
  if (!open_ || readOnly_) return false;
  RegistryStore* store = Store();
  return store && store->DeleteValue(current_, name);
}

// Accepts either of two types; callers with a single type pass it twice. A missing value and a
// wrong type both throw, with different messages.
RegValue Registry::ReadTyped(const QString& name, RegDataType a, RegDataType b) const {
  auto value = ReadValue(name);
  if (!value) Fail(QStringLiteral("Failed to get data for '%1'").arg(name));
  if (value->Type() != a && value->Type() != b) Fail(QStringLiteral("Invalid data type for '%1'").arg(name));
  return *value;
}

QString Registry::ReadString(const QString& name) const {
  // A missing value reads as an empty string here, unlike in the other typed readers, which throw;
  // a value of another type still throws.
  if (!ValueExists(name)) return {};
  return ReadTyped(name, REG_SZ, REG_EXPAND_SZ).Text();
}

void Registry::WriteString(const QString& name, const QString& value) { WriteValue(name, RegValue::String(value)); }

void Registry::WriteExpandString(const QString& name, const QString& value) {
  WriteValue(name, RegValue::ExpandString(value));
}

QStringList Registry::ReadMultiString(const QString& name) const {
  return ReadTyped(name, REG_MULTI_SZ, REG_MULTI_SZ).Texts();
}

void Registry::WriteMultiString(const QString& name, const QStringList& value) {
  WriteValue(name, RegValue::MultiString(value));
}

int32_t Registry::ReadInteger(const QString& name) const {
  // The value is held unsigned; 0xFFFFFFFF comes back as -1, the reverse of the cast in
  // WriteInteger.
  return static_cast<int32_t>(ReadTyped(name, REG_DWORD, REG_DWORD).AsDword());
}

void Registry::WriteInteger(const QString& name, int32_t value) {
  WriteValue(name, RegValue::Dword(static_cast<uint32_t>(value)));
}

bool Registry::ReadBool(const QString& name) const { return ReadInteger(name) != 0; }

void Registry::WriteBool(const QString& name, bool value) { WriteInteger(name, value ? 1 : 0); }

int64_t Registry::ReadInt64(const QString& name) const {
  return static_cast<int64_t>(ReadTyped(name, REG_QWORD, REG_QWORD).AsQword());
}

void Registry::WriteInt64(const QString& name, int64_t value) {
  WriteValue(name, RegValue::Qword(static_cast<uint64_t>(value)));
}

int Registry::ReadBinaryData(const QString& name, void* buffer, int bufferSize) const {
  const QByteArray bytes = ReadBinary(name);
  // A short buffer cuts the value, and the result is the number of bytes copied: 10 bytes into a
  // buffer of 4 give 4. A negative bufferSize counts as 0 and leaves buffer untouched.
  const int count = static_cast<int>(std::min<qsizetype>(bytes.size(), std::max(bufferSize, 0)));
  if (count > 0) std::memcpy(buffer, bytes.constData(), static_cast<size_t>(count));
  return count;
}

QByteArray Registry::ReadBinary(const QString& name) const { return ReadTyped(name, REG_BINARY, REG_BINARY).Bytes(); }

void Registry::WriteBinaryData(const QString& name, const void* buffer, int size) {
  // QByteArray takes a negative size to mean a zero-terminated string and would read on to the
  // first zero byte, so the size is raised to 0.
  WriteBinary(name, QByteArray(static_cast<const char*>(buffer), std::max(size, 0)));
}

void Registry::WriteBinary(const QString& name, const QByteArray& value) { WriteValue(name, RegValue::Binary(value)); }

}  // namespace fenwix::platform
