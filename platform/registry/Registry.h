#pragma once
// The registry object the suite's code works with: choose a root, open a key under
// it, read and write its values by type, list and delete.
//
//   Registry reg(HKEY_CURRENT_USER);
//   if (reg.OpenKey("\\Software\\Qel\\Fenwix\\5.0", true)) reg.WriteInteger("x", 5);
//
// A key path that begins with "\" is taken from the root; any other path is taken
// from the open key, or from the root while no key is open. Names are compared
// without regard to case. Reads of a missing value or of one of another type raise
// ERegistryException (ReadString answers "" for a missing value); writes on a key
// opened read-only or not open, and failed writes, raise it too.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "platform/registry/RegistryStore.h"
#include "platform/registry/RegistryValue.h"

namespace fenwix::platform {

class Registry {
 public:
  explicit Registry(RegRoot root = HKEY_CURRENT_USER);

  RegRoot RootKey() const { return root_; }
  // Changing the root closes the open key.
  void SetRootKey(RegRoot root);

  // Opens the key; with canCreate it is created when missing. False when it does
  // not exist (and was not to be created) or the hive cannot be opened.
  bool OpenKey(const QString& key, bool canCreate);
  bool OpenKeyReadOnly(const QString& key);
  void CloseKey();
  bool IsOpen() const { return open_; }
  // The open key from the root, without a leading "\"; "" for the root or no key.
  QString CurrentPath() const;

  bool CreateKey(const QString& key);
  bool KeyExists(const QString& key) const;
  // Deletes the key with its sub-keys; true when it existed. Deleting the open key
  // (or one above it) closes it.
  bool DeleteKey(const QString& key);

  // Values of the open key.
  bool ValueExists(const QString& name) const;
  // REG_NONE for a missing value.
  RegDataType GetDataType(const QString& name) const;
  // The Windows data size in bytes (see RegValue::WindowsDataSize); -1 when missing.
  int GetDataSize(const QString& name) const;
  QStringList GetValueNames() const;
  QStringList GetKeyNames() const;
  bool HasSubKeys() const;
  bool DeleteValue(const QString& name);

  // REG_SZ or REG_EXPAND_SZ; "" for a missing value.
  QString ReadString(const QString& name) const;
  void WriteString(const QString& name, const QString& value);
  void WriteExpandString(const QString& name, const QString& value);
  QStringList ReadMultiString(const QString& name) const;
  void WriteMultiString(const QString& name, const QStringList& value);
  // REG_DWORD, as the suite's 32-bit signed integer.
  int32_t ReadInteger(const QString& name) const;
  void WriteInteger(const QString& name, int32_t value);
  // REG_DWORD, non-zero reads true; writes 0 or 1.
  bool ReadBool(const QString& name) const;
  void WriteBool(const QString& name, bool value);
  // REG_QWORD.
  int64_t ReadInt64(const QString& name) const;
  void WriteInt64(const QString& name, int64_t value);
  // REG_BINARY: copies at most bufferSize bytes and answers the count copied.
  int ReadBinaryData(const QString& name, void* buffer, int bufferSize) const;
  QByteArray ReadBinary(const QString& name) const;
  void WriteBinaryData(const QString& name, const void* buffer, int size);
  void WriteBinary(const QString& name, const QByteArray& value);

  // The whole value of the open key, any type; none when missing.
  std::optional<RegValue> ReadValue(const QString& name) const;
  // Every value of the open key in one read (see RegistryStore::GetValues); empty when
  // no key is open.
  QHash<QString, RegistryStore::StoredValue> ReadValues() const;
  void WriteValue(const QString& name, const RegValue& value);
  // Several values of the open key at once, all or none, in one commit.
  void WriteValues(const std::vector<std::pair<QString, RegValue>>& values);

 private:
  QString Resolve(const QString& key) const;
  RegistryStore* Store() const;
  RegValue ReadTyped(const QString& name, RegDataType a, RegDataType b) const;

  RegRoot root_;
  bool open_ = false;
  bool readOnly_ = false;
  QString current_;  // normalised path of the open key
  mutable std::shared_ptr<RegistryStore> store_;
};

}  // namespace fenwix::platform
