#include "picture/loaders/RegistryReads.h"

#include "platform/registry/Registry.h"

using fenwix::platform::RegDataType;
using fenwix::platform::Registry;
using fenwix::platform::RegRoot;

namespace {
// Key paths here are relative to the root.
QString FromRoot(const QString& key) { return key.startsWith('\\') ? key : '\\' + key; }
}  // namespace

QString ReadRegString(RegRoot root, const QString& key, const QString& name, const QString& def) {
  Registry reg(root);
  if (!reg.OpenKeyReadOnly(FromRoot(key))) return def;
  const RegDataType type = reg.GetDataType(name);
  if (type != fenwix::platform::REG_SZ && type != fenwix::platform::REG_EXPAND_SZ) return def;
  return reg.ReadString(name);
}

int32_t ReadRegInteger(RegRoot root, const QString& key, const QString& name, int32_t def) {
  Registry reg(root);
  if (!reg.OpenKeyReadOnly(FromRoot(key))) return def;
  if (reg.GetDataType(name) != fenwix::platform::REG_DWORD) return def;
  return reg.ReadInteger(name);
}
