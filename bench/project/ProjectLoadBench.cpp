// Loading a project list of many one-file folders on one level: every line names its
// own folder, so each load looks a folder up among all those made before it. The time
// per folder stays flat when the look-up does not grow with the folder count.
//
// FENWIX_BENCH_PROJECT_FOLDERS picks the counts (comma-separated; 20000,40000,80000,300000)
// and FENWIX_BENCH_PROJECT_ROUNDS (3) the loads per count; the fastest is printed.
// The registry and the lists live in a private folder under /tmp, removed at exit.

#include <QCoreApplication>
#include <QFile>
#include <QString>
#include <QStringList>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "apps/manager/project/FenwixProject.h"
#include "foundation/settings/FenwixSettings.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::vector<int> Counts() {
  const char* text = std::getenv("FENWIX_BENCH_PROJECT_FOLDERS");
  std::vector<int> counts;
  for (const QString& n : QString::fromLatin1(text && *text ? text : "20000,40000,80000,300000").split(','))
    counts.push_back(n.toInt());
  return counts;
}

int Rounds() {
  const char* text = std::getenv("FENWIX_BENCH_PROJECT_ROUNDS");
  return text && *text ? std::max(1, std::atoi(text)) : 3;
}

// A hand-off list of n folders F0..Fn-1 on one level, each holding the one source file.
QString WriteList(const fs::path& dir, int n) {
  const QString source = QString::fromStdString((dir / "one.txt").string());
  QByteArray text = ";type=0\r\n;volumelabel=Many\r\n";
  for (int i = 0; i < n; ++i) text += (source + QStringLiteral("\tF%1\\\r\n").arg(i)).toUtf8();
  QString list = QString::fromStdString((dir / ("many" + std::to_string(n) + ".fxc")).string());
  QFile f(list);
  if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size()) std::abort();
  return list;
}

}  // namespace

int main(int argc, char** argv) {
  char scratch[] = "/tmp/fenwix-bench-project-XXXXXX";
  if (!::mkdtemp(scratch)) return 1;
  const fs::path dir(scratch);
  setenv("FENWIX_HOME", (dir / "home").c_str(), 1);
  setenv("FENWIX_MACHINE", (dir / "machine").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
  setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
  QCoreApplication app(argc, argv);
  {
    QFile one(QString::fromStdString((dir / "one.txt").string()));
    if (!one.open(QIODevice::WriteOnly) || one.write("one") != 3) return 1;
  }
  TFenwixSettings settings(QStringLiteral("\\Software\\Qel\\Fenwix\\5.0"));
  std::printf("%10s %12s %16s\n", "folders", "load (s)", "per folder (us)");
  for (const int n : Counts()) {
    const QString list = WriteList(dir, n);
    double best = 1e300;
    for (int r = 0; r < Rounds(); ++r) {
      TFenwixProject project(settings);
      const auto start = Clock::now();
      const bool ok = project.LoadFromFile(list);
      const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
      if (!ok || project.RootDir().FolderCount(false) != n || project.RootDir().FileCount(true) != n) {
        std::fprintf(stderr, "load of %d folders failed\n", n);
        return 1;
      }
      best = std::min(best, seconds);
    }
    std::printf("%10d %12.3f %16.2f\n", n, best, best * 1e6 / n);
  }
  fs::remove_all(dir);
  return 0;
}
