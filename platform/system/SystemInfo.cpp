#include "platform/system/SystemInfo.h"

#include <QFile>
#include <QSysInfo>
#include <ctime>
#include <sched.h>
#include <sys/statvfs.h>
#include <sys/utsname.h>

namespace fenwix::platform {

QString OsDescription() {
  struct utsname un {};
  QString text = QStringLiteral("Linux");
  if (::uname(&un) == 0)
    text = QString::fromLocal8Bit(un.sysname) + QLatin1Char(' ') + QString::fromLocal8Bit(un.release);
  const QString distribution = QSysInfo::prettyProductName();
  if (!distribution.isEmpty()) text += QStringLiteral(" (") + distribution + QLatin1Char(')');
  return text;
}

int LocalTimeBiasMinutes() {
  const time_t now = ::time(nullptr);
  struct tm local {};
  if (!::localtime_r(&now, &local)) return 0;
  return static_cast<int>(-local.tm_gmtoff / 60);
}

std::optional<int64_t> FreeBytesAvailable(const QString& path) {
  struct statvfs st {};
  if (path.isEmpty() || ::statvfs(QFile::encodeName(path).constData(), &st) != 0) return std::nullopt;
  return static_cast<int64_t>(static_cast<uint64_t>(st.f_bavail) * static_cast<uint64_t>(st.f_frsize));
}

uint64_t ProcessAffinityMask() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) != 0) return 0;
  uint64_t mask = 0;
  for (int cpu = 0; cpu < 64; ++cpu) {
    if (CPU_ISSET(cpu, &set)) mask |= uint64_t{1} << cpu;
  }
  return mask;
}

bool SetThreadAffinityMask(uint64_t mask) {
  if (mask == 0) return false;
  cpu_set_t set;
  CPU_ZERO(&set);
  for (int cpu = 0; cpu < 64; ++cpu) {
    if (mask & (uint64_t{1} << cpu)) CPU_SET(cpu, &set);
  }
  return ::sched_setaffinity(0, sizeof set, &set) == 0;
}

}  // namespace fenwix::platform
