// 100 000 lines logged by 4 threads with the crash log on, against one write() per
// line of the same lines to a file on the same file system, in the same run.

#include <benchmark/benchmark.h>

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
  main.set_max_line(0);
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
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  log.Stop();
  return seconds;
}

double WriteSeconds(const std::string& folder) {
  // The lines as the crash log holds them, made before the clock starts.
  std::vector<QByteArray> lines;
  lines.reserve(kLines);
  TLogRecord record;
  record.Kind = LK_INFO;
  record.When = QDateTime::currentDateTime();
  for (int i = 0; i < kLines; ++i) {
    record.Unlocalised = QStringLiteral("Writing sector %1 of thread %2").arg(i / kThreads).arg(i % kThreads);
    lines.push_back(record.GetLine(false).toUtf8() + "\r\n");
  }
  const std::string path = folder + "/plain.log";
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) std::abort();
  const auto start = Clock::now();
  for (const QByteArray& line : lines) {
    if (::write(fd, line.constData(), static_cast<size_t>(line.size())) != line.size()) std::abort();
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  ::close(fd);
  ::unlink(path.c_str());
  return seconds;
}

void BM_LogWithCrashFile(benchmark::State& state) {
  const std::string folder = MakeFolder();
  double logTotal = 0, writeTotal = 0;
  for (auto _ : state) {
    const double logSeconds = LogSeconds(folder);
    writeTotal += WriteSeconds(folder);
    logTotal += logSeconds;
    state.SetIterationTime(logSeconds);
  }
  const double n = static_cast<double>(state.iterations()) * kLines;
  state.counters["log_lines_per_s"] = n / logTotal;
  state.counters["write_lines_per_s"] = n / writeTotal;
  state.counters["log_ns_per_line"] = logTotal / n * 1e9;
  state.counters["write_ns_per_line"] = writeTotal / n * 1e9;
  state.counters["ratio"] = logTotal / writeTotal;
  QDir(QString::fromStdString(folder)).removeRecursively();
}
BENCHMARK(BM_LogWithCrashFile)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
