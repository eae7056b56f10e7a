// 100 000 lines logged by 4 threads with the crash log on, Stop() (which writes the
// main log file, capped at 5000 lines as Tarvex has it) included, against one write()
// per line of the same text, formatted before the clock starts, to a file on the same
// file system. The two run in interleaved pairs; the median and smallest per-pair
// ratio (log / write) are printed.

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

using Clock = std::chrono::steady_clock;

std::string MakeFolder() {
  std::string tmpl = QDir::tempPath().toStdString() + "/fenwix-log-bench-XXXXXX";
  if (!mkdtemp(tmpl.data())) std::abort();
  return tmpl;
}

double LogSeconds(const std::string& folder) {
  TCustomLog log;
  TLogFile& main = log.File(0);
  main.SetFqFileName(QString::fromStdString(folder + "/Fenwix.log"));
  main.set_save_localised(false);
  main.set_max_line(5000);
  TLogFile& crash = log.File(1);
  crash.SetFqFileName(QString::fromStdString(folder + "/Kestory_Crash.log"));
  crash.set_save_localised(false);
  log.Start();
  const auto start = Clock::now();
  std::vector<std::thread> threads;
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

}  // namespace

int main() {
  const std::string folder = MakeFolder();
  std::vector<double> logNs, writeNs;
  for (int pair = 0; pair < 7; ++pair) {
    logNs.push_back(LogSeconds(folder) / kLines * 1e9);
    writeNs.push_back(WriteSeconds(folder) / kLines * 1e9);
  }
  QDir(QString::fromStdString(folder)).removeRecursively();
  std::printf("%d lines from %d threads, times per line\n", kLines, kThreads);
  fenwix::bench::PrintRatioHeader();
  fenwix::bench::PrintRatioRow("log with crash file", "plain write()", logNs, writeNs, "ns");
  return 0;
}
