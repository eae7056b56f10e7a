#include "apps/scheduler/core/SchedulerSettings.h"

#include "platform/registry/Registry.h"

namespace {
const QString kKey = QStringLiteral("Software\\Qel\\Dravolt\\");
const QString kPrefixWithDate = QStringLiteral("PrefixWithDate");
}  // namespace

bool ReadPrefixWithDate() {
  fenwix::platform::Registry reg(fenwix::platform::HKEY_CURRENT_USER);
  if (!reg.OpenKeyReadOnly(kKey) || !reg.ValueExists(kPrefixWithDate)) return false;
  return reg.ReadString(kPrefixWithDate).compare(QStringLiteral("1"), Qt::CaseInsensitive) == 0;
}

void WritePrefixWithDate(bool on) {
  fenwix::platform::Registry reg(fenwix::platform::HKEY_CURRENT_USER);
  if (reg.OpenKey(kKey, true)) reg.WriteString(kPrefixWithDate, on ? QStringLiteral("1") : QStringLiteral("0"));
}
