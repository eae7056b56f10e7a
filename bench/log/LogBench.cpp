// 100 000 lines logged by 4 threads with the crash log on, Stop() (which writes the
// main log file, capped at 5000 lines as Tarvex has it) included, against one write()
// per line of the same text, formatted before the clock starts, to a file on the same
// file system. Then a short session as a small job logs it (start, 200 lines, stop)
// over a main log of 30 MB left by earlier runs, against the same session in a fresh
// folder. Each case runs in interleaved pairs; the median and smallest per-pair ratio
// are printed.

#include <QByteArray>
#include <QDir>
#include <QString>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "bench/support/PairedRatios.h"
#include "foundation/log/Log.h"
#include "foundation/log/LogRecord.h"

namespace {

constexpr int kThreads = 4;
constexpr int kLines = 100000;
constexpr int kSessionLines = 200;
constexpr std::size_t kLongLogBytes = 30u << 20;

using Clock = std::chrono::steady_clock;

std::string MakeFolder() {
  std::string tmpl = QDir::tempPath().toStdString() + "/fenwix-log-bench-XXXXXX";
  if (!mkdtemp(tmpl.data())) std::abort();
  return tmpl;
}

// The engine's two files in folder, the main one capped at 5000 lines.
void UseEngineFiles(TCustomLog& log, const std::string& folder) {
  TLogFile& main = log.File(0);
  main.SetFqFileName(QString::fromStdString(folder + "/Fenwix.log"));
  main.set_save_localised(false);
  main.set_max_line(5000);
  TLogFile& crash = log.File(1);
  crash.SetFqFileName(QString::fromStdString(folder + "/Kestory_Crash.log"));
  crash.set_save_localised(false);
}

double LogSeconds(const std::string& folder) {
  TCustomLog log;
  UseEngineFiles(log, folder);
  log.Start();
  const auto start = Clock::now();
  std::vector<std::thread> threads;
  threads.reserve(kThreads);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < kLines / kThreads; ++i) AddToLogFmt(LK_INFO, "Writing sector %d of thread %d", {i, t});
    });
  }
  for (auto& thread : threads) thread.join();
  log.Stop();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double WriteSeconds(const std::string& folder) {
  const std::string path = folder + "/plain.log";
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) std::abort();
  // The lines as the crash log holds them, made before the clock starts.
  TLogRecord record;
  record.Kind = LK_INFO;
  record.When = QDateTime::currentDateTime();
  std::vector<QByteArray> lines;
  lines.reserve(kLines);
  for (int i = 0; i < kLines; ++i) {
    record.Unlocalised = QStringLiteral("Writing sector %1 of thread %2").arg(i / kThreads).arg(i % kThreads);
    lines.push_back(record.GetLine(false).toUtf8() + "\r\n");
  }
  const auto start = Clock::now();
  for (const QByteArray& line : lines)
    if (::write(fd, line.constData(), static_cast<size_t>(line.size())) != line.size()) std::abort();
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  ::close(fd);
  ::unlink(path.c_str());
  return seconds;
}

// Earlier runs' sessions as the main log holds them, newest on top.
QByteArray LongLog() {
  QByteArray bytes("\xEF\xBB\xBF");
  bytes.reserve(static_cast<qsizetype>(kLongLogBytes) + 4096);
  for (int i = 0; std::size_t(bytes.size()) < kLongLogBytes; ++i)
    bytes += "2024-03-01 10:00:00\tWarning     \tThe file /home/user/backup/file" + QByteArray::number(i) +
             ".dat cannot be read as audio\r\n";
  return bytes;
}

// A small job's session, from making the log to its stop, over the main log in folder
// as text leaves it (nothing when empty); text is put in place before the clock starts.
double SessionSeconds(const std::string& folder, const QByteArray& text) {
  const std::string path = folder + "/Fenwix.log";
  ::unlink(path.c_str());
  if (!text.isEmpty()) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, text.constData(), static_cast<size_t>(text.size())) != text.size()) std::abort();
    ::close(fd);
  }
  const auto start = Clock::now();
  {
    TCustomLog log;
    UseEngineFiles(log, folder);
    log.Start();
    for (int i = 0; i < kSessionLines; ++i) AddToLogFmt(LK_INFO, "Writing file %d of the job", {i});
    log.Stop();
  }
  return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main() {
  const std::string folder = MakeFolder();
  std::vector<double> logNs, writeNs;
  for (int pair = 0; pair < 7; ++pair) {
    logNs.push_back(LogSeconds(folder) / kLines * 1e9);
    writeNs.push_back(WriteSeconds(folder) / kLines * 1e9);
  }
  const QByteArray longLog = LongLog();
  std::vector<double> longMs, freshMs;
  for (int pair = 0; pair < 15; ++pair) {
    longMs.push_back(SessionSeconds(folder, longLog) * 1e3);
    freshMs.push_back(SessionSeconds(folder, {}) * 1e3);
  }
  QDir(QString::fromStdString(folder)).removeRecursively();
  std::printf("%d lines from %d threads, times per line\n", kLines, kThreads);
  fenwix::bench::PrintRatioHeader();
  fenwix::bench::PrintRatioRow("log with crash file", "plain write()", logNs, writeNs, "ns");
  std::printf("a session of %d lines, over a main log of %zu MiB or none\n", kSessionLines, kLongLogBytes >> 20);
  fenwix::bench::PrintRatioRow("session over a 30 MiB log", "fresh folder", longMs, freshMs, "ms");
  return 0;
}
