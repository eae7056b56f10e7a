// The builder's three phases timed apart on generated trees: the scan (ScanList), the
// structures (BuildStructures into the cache file) and the stream (TImageStream read
// into a sink file), so that a change to one shows beside the others.
//
// Each round runs in a child process of its own (a fresh heap, as a real run has) and
// hands its three times back through a pipe; the median per phase is printed per tree.
// FENWIX_BENCH_IMAGE_TREES picks trees (default small,collide), FENWIX_BENCH_IMAGE_PAIRS
// (7) sets the rounds; the sink is in FENWIX_BENCH_IMAGE_SINK as for bench_image.

#include <unistd.h>

#include <QString>
#include <QStringList>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/image/BuilderRun.h"
#include "bench/support/ImageRuns.h"
#include "bench/support/PairedRatios.h"

int main() {
  using namespace fenwix::bench;
  const QStringList picked = QString::fromStdString(EnvText("FENWIX_BENCH_IMAGE_TREES", "small,collide")).split(u',');
  const int rounds = static_cast<int>(EnvOr("FENWIX_BENCH_IMAGE_PAIRS", 7));
  std::printf("%d rounds, each in a child process; medians\n", rounds);
  std::printf("%-28s %10s %10s %10s %10s\n", "tree", "scan", "structures", "stream", "per file");
  for (const TTreeShape& shape : kImageTrees) {
    if (!picked.contains(QString::fromStdString(shape.name))) continue;
    const TTree t = MakeTree(shape);
    TimedInChild("warm", [&](const std::string& out) { return CopyFloor(t, out); });
    std::array<std::vector<double>, 3> series;
    std::vector<double> total;
    bool failed = false;
    for (int r = 0; r < rounds; ++r) {
      int link[2];
      if (::pipe(link) != 0) return 1;
      const TRun run = TimedInChild("phases", [&](const std::string& out) {
        TBuilderPhases times{};
        if (const int step = RunBuilder(t, out, &times)) return step;
        return ::write(link[1], times.data(), sizeof times) == sizeof times ? 0 : 6;
      });
      TBuilderPhases times{};
      ::close(link[1]);
      failed = failed || !run.ok || ::read(link[0], times.data(), sizeof times) != sizeof times;
      ::close(link[0]);
      for (std::size_t i = 0; i < times.size(); ++i) series[i].push_back(times[i]);
      total.push_back(times[0] + times[1] + times[2]);
    }
    const std::string what = shape.name + " (" + std::to_string(shape.files) + " files)";
    if (failed) std::printf("%s: a round failed\n", what.c_str());
    std::printf("%-28s %8.1f ms %8.1f ms %8.1f ms %7.2f us\n", what.c_str(), Median(series[0]) * 1e3,
                Median(series[1]) * 1e3, Median(series[2]) * 1e3, Median(total) / double(shape.files) * 1e6);
    fs::remove_all(t.dir);
  }
  return 0;
}
