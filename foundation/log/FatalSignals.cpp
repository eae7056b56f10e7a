#include "foundation/log/FatalSignals.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <csignal>
#include <cstring>
#include <ctime>
#include <mutex>

#include "foundation/log/ExceptionRecord.h"

namespace {

constexpr std::array<int, 5> kSignals = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr int kMaxLogs = 8;

// Descriptors plus one, so that a slot of zero is free.
std::array<std::atomic<int>, kMaxLogs> gFds{};
std::atomic<int64_t> gUtcOffset{0};
std::array<struct sigaction, kSignals.size()> gPrevious;
std::mutex gInstallLock;  // registration only; never taken by the handler
int gRegistered = 0;

const char* SignalName(int signo) {
  switch (signo) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGILL: return "SIGILL";
    case SIGFPE: return "SIGFPE";
    case SIGABRT: return "SIGABRT";
    default: return "?";
  }
}

// A line built in a fixed buffer; nothing here allocates.
class Line {
 public:
  void Add(const char* text) {
    while (*text && len_ < sizeof(buf_) - 3) buf_[len_++] = *text++;
  }
  void AddUnsigned(uint64_t v, int base, int minDigits) {
    char digits[24];
    int n = 0;
    do {
      const int d = static_cast<int>(v % static_cast<uint64_t>(base));
      digits[n++] = static_cast<char>(d < 10 ? '0' + d : 'A' + d - 10);
      v /= static_cast<uint64_t>(base);
    } while (v != 0 && n < 24);
    while (n < minDigits && n < 24) digits[n++] = '0';
    char out[25];
    for (int i = 0; i < n; ++i) out[i] = digits[n - 1 - i];
    out[n] = 0;
    Add(out);
  }
  void Hex(uint64_t v) {
    Add("0x");
    AddUnsigned(v, 16, 8);
  }
  void Finish() {
    buf_[len_++] = '\r';
    buf_[len_++] = '\n';
  }
  const char* data() const { return buf_; }
  size_t size() const { return len_; }

 private:
  char buf_[256];
  size_t len_ = 0;
};

// "yyyy-mm-dd hh:nn:ss" of a UTC time shifted by offsetSeconds, into out (20 bytes
// with the NUL), without calls that are unsafe in a signal handler.
void FormatLogDateTime(int64_t seconds, int64_t offsetSeconds, char* out) {
  int64_t t = seconds + offsetSeconds;
  int64_t days = t / 86400;
  int64_t rest = t % 86400;
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  // Civil date from days since 1970-01-01 (proleptic Gregorian calendar).
  days += 719468;
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const int64_t doe = days - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t day = doy - (153 * mp + 2) / 5 + 1;
  const int64_t month = mp < 10 ? mp + 3 : mp - 9;
  const int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  const int64_t fields[] = {year, month, day, rest / 3600, rest / 60 % 60, rest % 60};
  const int widths[] = {4, 2, 2, 2, 2, 2};
  const char separators[] = {'-', '-', ' ', ':', ':', 0};
  char* p = out;
  for (int f = 0; f < 6; ++f) {
    int64_t v = fields[f] < 0 ? 0 : fields[f];
    for (int i = widths[f] - 1; i >= 0; --i) {
      p[i] = static_cast<char>('0' + v % 10);
      v /= 10;
    }
    p += widths[f];
    *p++ = separators[f];
  }
}

void Begin(Line& line, const char* kindText) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  char when[20];
  FormatLogDateTime(now.tv_sec, gUtcOffset.load(), when);
  line.Add(when);
  line.Add("\t");
  line.Add(kindText);
  line.Add("\t");
}

void WriteAll(const Line& line) {
  for (auto& slot : gFds) {
    const int fd = slot.load() - 1;
    if (fd < 0) continue;
    const char* p = line.data();
    size_t left = line.size();
    while (left > 0) {
      const ssize_t n = ::write(fd, p, left);
      if (n <= 0) break;
      p += n;
      left -= static_cast<size_t>(n);
    }
  }
}

void OnFatalSignal(int signo, siginfo_t* info, void* ucontext) {
  const int savedErrno = errno;
  {
    Line line;
    Begin(line, "Critical    ");
    line.Add("Fatal signal ");
    line.AddUnsigned(static_cast<uint64_t>(signo), 10, 1);
    line.Add(" (");
    line.Add(SignalName(signo));
    line.Add(")");
    line.Finish();
    WriteAll(line);
  }
  TExceptionRecord record;
  ExceptionRecordFromSignal(*info, ucontext, record);
  if (record.ExceptionCode != 0) {
    Line line;
    Begin(line, "Error       ");
    line.Add((record.ExceptionFlags & EXCEPTION_NONCONTINUABLE) ? "Non continuable external exception "
                                                                : "Continuable external exception ");
    line.Hex(record.ExceptionCode);
    line.Add(" [");
    line.Add(ExceptionCodeName(record.ExceptionCode));
    line.Add("] raised at address ");
    line.Hex(record.ExceptionAddress);
    line.Finish();
    WriteAll(line);
    for (uint32_t i = 0; i < record.NumberParameters; ++i) {
      Line param;
      Begin(param, "Error       ");
      param.Add(" ");
      param.AddUnsigned(i, 10, 1);
      param.Add(" - ");
      param.Hex(record.ExceptionInformation[i]);
      param.Finish();
      WriteAll(param);
    }
  }
  // The earlier handlers take over: a fault happens again when the handler returns,
  // a sent signal is raised again and delivered once this handler is left.
  for (size_t i = 0; i < kSignals.size(); ++i) {
    if (kSignals[i] == signo) sigaction(signo, &gPrevious[i], nullptr);
  }
  if (info->si_code <= 0 || signo == SIGABRT) raise(signo);
  errno = savedErrno;
}

void Install() {
  tzset();
  const time_t now = time(nullptr);
  struct tm local {};
  localtime_r(&now, &local);
  gUtcOffset.store(local.tm_gmtoff);
  struct sigaction action {};
  action.sa_sigaction = OnFatalSignal;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  for (size_t i = 0; i < kSignals.size(); ++i) sigaction(kSignals[i], &action, &gPrevious[i]);
}

void Uninstall() {
  for (size_t i = 0; i < kSignals.size(); ++i) sigaction(kSignals[i], &gPrevious[i], nullptr);
}

}  // namespace

void RegisterCrashLog(int fd) {
  std::lock_guard lock(gInstallLock);
  for (auto& slot : gFds) {
    int expected = 0;
    if (slot.compare_exchange_strong(expected, fd + 1)) {
      if (gRegistered++ == 0) Install();
      return;
    }
  }
}

void UnregisterCrashLog(int fd) {
  std::lock_guard lock(gInstallLock);
  for (auto& slot : gFds) {
    int expected = fd + 1;
    if (slot.compare_exchange_strong(expected, 0)) {
      if (--gRegistered == 0) Uninstall();
      return;
    }
  }
}
