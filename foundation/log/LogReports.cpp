// The log's report lines: system facts, the command line, memory, system errors and
// exceptions.

#include <QFile>
#include <cerrno>
#include <cstring>
#include <cxxabi.h>
#include <sys/resource.h>
#include <sys/sysinfo.h>
#include <typeinfo>

#include "foundation/locale/LocaleIds.h"
#include "foundation/log/Log.h"
#include "foundation/system/FileHelpers.h"
#include "foundation/system/SizeText.h"
#include "foundation/system/VersionInfo.h"
#include "foundation/system/WindowsVersion.h"

namespace {

using fenwix::platform::GetLocaleInfo;
using fenwix::platform::LCID;

// "English (United States)": the language and country of a locale.
QString LanguageFullName(LCID lcid) {
  const QString language = GetLocaleInfo(lcid, fenwix::platform::LOCALE_SENGLANGUAGE).value_or(QString());
  const QString country = GetLocaleInfo(lcid, fenwix::platform::LOCALE_SENGCOUNTRY).value_or(QString());
  // A locale without a country gives the language alone, with no empty brackets behind it.
  return country.isEmpty() ? language : language + QStringLiteral(" (") + country + u')';
}

// The parameters as the program received them, the program itself first.
QStringList ProcessParameters() {
  QFile file(QStringLiteral("/proc/self/cmdline"));
  if (!file.open(QIODevice::ReadOnly)) return {};
  QList<QByteArray> parts = file.readAll().split('\0');
  // The kernel ends each parameter with a zero byte, so "app\0-v\0" splits into "app", "-v" and an
  // empty part. Only that one part is dropped: an empty last parameter the user really passed is
  // kept.
  if (!parts.isEmpty() && parts.last().isEmpty()) parts.removeLast();
  QStringList parameters;
  for (const QByteArray& part : parts) parameters << QString::fromLocal8Bit(part);
  return parameters;
}

// A parameter that names a key or a password.
bool HoldsSecret(const QString& parameter) {
  // The words may stand anywhere in the parameter and in any case, so "/KeyFile" counts, and so
  // does a path with "monkey" in it.
  const QString lower = parameter.toLower();
  return lower.contains(QLatin1String("key")) || lower.contains(QLatin1String("pass"));
}

// Sizes are in bytes; load is the percentage of physical memory in use. The page file fields stay
// 0 when /proc/meminfo gave nothing.
struct MemoryStatus {
  int64_t totalPhys = 0, availPhys = 0, totalVirtual = 0, availVirtual = 0, totalPageFile = 0, availPageFile = 0;
  int load = 0;
};

// /proc/meminfo values in bytes (the file gives kB).
bool ReadMemInfo(QHash<QString, int64_t>& values) {
  QFile file(QStringLiteral("/proc/meminfo"));
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return false;
  for (const QByteArray& line : file.readAll().split('\n')) {
    const qsizetype colon = line.indexOf(':');
    if (colon <= 0) continue;
    bool ok = false;
    // From "MemTotal:   16000 kB" this takes "16000", stored as 16384000 bytes. A line whose first
    // word is no number is skipped.
    const int64_t kb = line.mid(colon + 1).trimmed().split(' ').value(0).toLongLong(&ok);
    if (ok) values.insert(QString::fromLatin1(line.left(colon)), kb * 1024);
  }
  // Without a total the other values are of no use, and the caller turns to sysinfo instead.
  return values.contains(QStringLiteral("MemTotal"));
}

// The address space the process may still use: its limit less what it maps.
void ProcessVirtual(MemoryStatus& status) {
  // The user half of the x86-64 address space unless a limit is set.
  int64_t total = int64_t{1} << 47;
  rlimit limit{};
  if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    total = static_cast<int64_t>(limit.rlim_cur);
  }
  int64_t used = 0;
  QFile file(QStringLiteral("/proc/self/status"));
  if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
    for (const QByteArray& line : file.readAll().split('\n')) {
      // 7 is the length of "VmSize:", and the value is in kB. If the file cannot be opened, used
      // stays 0 and the whole space counts as available.
      if (line.startsWith("VmSize:")) used = line.mid(7).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
  }
  status.totalVirtual = total;
  // A limit lowered while the process runs can lie below what is already mapped; that gives 0, not
  // a negative size.
  status.availVirtual = total > used ? total - used : 0;
}

}  // namespace

void TCustomLog::AddBasicInfo(TLog_Kind Kind) {
  AddLog(Kind, QStringLiteral("OS : %s"), {WindowsVersionName()});
  const QString exe = GetModulePath(nullptr);
  AddLog(Kind, QStringLiteral("ExeName : %s"), {exe});
  QString version;
  // The version line is left out when the file yields no version text.
  if (GetFileVersionText(exe, version)) AddLog(Kind, QStringLiteral("Version : %s"), {version});
  // This code sits in a shared library when its module is not the program.
  const QString module = GetModulePath(reinterpret_cast<const void*>(&AddToLog));
  if (!module.isEmpty() && module != exe) {
    AddLog(Kind, QStringLiteral("DLL : %s"), {module});
    if (GetFileVersionText(module, version)) AddLog(Kind, QStringLiteral("DLL Version : %s"), {version});
  }
  AddLog(Kind, QStringLiteral("User default language   : %s"),
         {LanguageFullName(fenwix::platform::LOCALE_USER_DEFAULT)});
  AddLog(Kind, QStringLiteral("System default language : %s"),
         {LanguageFullName(fenwix::platform::LOCALE_SYSTEM_DEFAULT)});
}

// Logs each parameter under its own index. A hidden one leaves a gap in the numbers, which shows
// that something was left out: "app /key abc /v" with HideKey logs #00 and #03.
void TCustomLog::AddCommandLine(bool HideKey, TLog_Kind Kind) {
  const QStringList parameters = ProcessParameters();
  bool hideNext = false;
  for (int i = 0; i < parameters.size(); ++i) {
    const QString& parameter = parameters.at(i);
    if (HideKey && (hideNext || HoldsSecret(parameter))) {
      // "/key SECRET": the switch's value is the next parameter and goes too, unless
      // the switch carries it itself ("/key=SECRET").
      hideNext = !hideNext && i > 0 && !parameter.contains(u'=');
      continue;
    }
    hideNext = false;
    AddLog(Kind, QStringLiteral("Paramstr #%.2d : \"%s\""), {i, parameter});
  }
}

// Gathers all figures first, then logs them in a fixed order. /proc/meminfo is preferred and
// sysinfo is the fallback; if both fail, nothing is logged.
void TCustomLog::AddMemory(TLog_Kind Kind) {
  MemoryStatus status;
  QHash<QString, int64_t> info;
  const bool extended = ReadMemInfo(info);
  if (extended) {
    status.totalPhys = info.value(QStringLiteral("MemTotal"));
    // MemFree stands in where the kernel reports no MemAvailable; it is lower, as it leaves out
    // memory that caches could give back.
    status.availPhys = info.value(QStringLiteral("MemAvailable"), info.value(QStringLiteral("MemFree")));
    status.totalPageFile = info.value(QStringLiteral("CommitLimit"));
    const int64_t committed = info.value(QStringLiteral("Committed_AS"));
    // With overcommit the kernel may promise more than CommitLimit, so the difference is held at
    // 0.
    status.availPageFile = status.totalPageFile > committed ? status.totalPageFile - committed : 0;
  } else {
    struct sysinfo si {};
    if (sysinfo(&si) != 0) return;
    status.totalPhys = static_cast<int64_t>(si.totalram) * si.mem_unit;
    // sysinfo counts in units of mem_unit bytes. The cast comes before the multiplication so that
    // the product is formed in 64 bits.
    status.availPhys = static_cast<int64_t>(si.freeram + si.bufferram) * si.mem_unit;
  }
  if (status.totalPhys > 0) {
    // Multiplied before dividing to keep the precision of whole numbers: 4 GB available of 16 GB
    // gives 400 / 16 = 25, a load of 75. The check above prevents a division by zero.
    status.load = static_cast<int>(100 - status.availPhys * 100 / status.totalPhys);
  }
  ProcessVirtual(status);
  AddLog(Kind, QStringLiteral("Total Physical Memory : %s"), {FormatByteSize(status.totalPhys)});
  AddLog(Kind, QStringLiteral("Available Physical Memory : %s"), {FormatByteSize(status.availPhys)});
  AddLog(Kind, QStringLiteral("Memory Load  : %d%%"), {status.load});
  AddLog(Kind, QStringLiteral("Total Virtual Memory : %s"), {FormatByteSize(status.totalVirtual)});
  AddLog(Kind, QStringLiteral("Available Virtual Memory : %s"), {FormatByteSize(status.availVirtual)});
  // The lines below rest on the commit figures, which only /proc/meminfo supplies.
  if (!extended) return;
  // There is no extended address space here.
  AddLog(Kind, QStringLiteral("Available extended Virtual Memory : %s"), {FormatByteSize(0)});
  AddLog(Kind, QStringLiteral("Total Memory : %s"), {FormatByteSize(status.totalPageFile)});
  AddLog(Kind, QStringLiteral("Available Memory : %s"), {FormatByteSize(status.availPageFile)});
}

void TCustomLog::AddWinError() {
  // Read before anything else, because the calls that follow may change errno themselves.
  const int code = errno;
  if (code == 0) return;
  char buffer[256] = {};
  // The GNU strerror_r answers a pointer that may or may not be the buffer.
  const char* message = strerror_r(code, buffer, sizeof(buffer));
  AddLog(LK_ERROR, QStringLiteral("Windows Error 0x%.8X - \"%s\""),
         {static_cast<unsigned>(code), QString::fromLocal8Bit(message)});
}

void TCustomLog::AddException(const std::exception& E) {
  int status = 0;
  // E is a reference to a polymorphic class, so typeid names the class actually thrown, not
  // std::exception.
  const char* mangled = typeid(E).name();
  char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  const QString className = QString::fromUtf8(status == 0 && demangled ? demangled : mangled);
  // __cxa_demangle allocates its result with malloc, so it is released with free, and only after
  // className has copied it. On failure the pointer is null, which free accepts.
  std::free(demangled);
  AddLog(LK_ERROR, QStringLiteral("Exception \"%s\" : \"%s\""), {className, QString::fromUtf8(E.what())});
}

void TCustomLog::AddException(const TExceptionRecord& P) {
  // Linked records are followed, at most 64 deep.
  int depth = 0;
  // The depth limit also ends a chain that links back to one of its own records.
  for (const TExceptionRecord* record = &P; record && depth < 64; ++depth) {
    const QString pattern =
        (record->ExceptionFlags & EXCEPTION_NONCONTINUABLE)
            ? QStringLiteral("Non continuable external exception 0x%.8x [%s] raised at address 0x%.8x")
            : QStringLiteral("Continuable external exception 0x%.8x [%s] raised at address 0x%.8x");
    AddLog(LK_ERROR, pattern,
           {record->ExceptionCode, QString::fromLatin1(ExceptionCodeName(record->ExceptionCode)),
            static_cast<unsigned long long>(record->ExceptionAddress)});
    if (record->NumberParameters > 0) {
      // The count line shows the number the record claims, while the loop reads no more than the
      // maximum.
      const uint32_t count = std::min<uint32_t>(record->NumberParameters, EXCEPTION_MAXIMUM_PARAMETERS);
      AddLog(LK_ERROR, QStringLiteral("Number of parameters %d"), {record->NumberParameters});
      for (uint32_t i = 0; i < count; ++i) {
        AddLog(LK_ERROR, QStringLiteral(" %d - 0x%.8x"),
               {i, static_cast<unsigned long long>(record->ExceptionInformation[i])});
      }
    }
    const TExceptionRecord* linked = record->ExceptionRecord.get();
    if (linked) {
      AddLog(LK_ERROR, QStringLiteral("Linked to exception record 0x%.8x"),
             {static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(linked))});
    }
    // The pointer is only borrowed: the record before it holds the linked one, so the chain from P
    // must stay alive during the call.
    record = linked;
  }
}
