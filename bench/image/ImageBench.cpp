// Making an ISO 9660 + Joliet image of generated trees: this builder (the product's
// ScanList, build, stream) against genisoimage -J -D, xorriso -as mkisofs -J and a
// plain copy floor (every file read and written into one file by a C loop). Without -D
// genisoimage leaves out the folders nested deeper than ISO 9660 allows.
//
// Every run is a child process of its own, timed from its start to its exit, with its
// peak memory taken from wait4 (the outside tools are started with an argument vector,
// their output discarded). Runs go in interleaved pairs (builder, genisoimage,
// xorriso, copy floor, again); the median and smallest per-pair ratio (builder /
// other) are printed per tree. Every sink is a file in FENWIX_BENCH_IMAGE_SINK
// (/dev/shm, a tmpfs), deleted after each run; FENWIX_BENCH_IMAGE_SYNC=1 adds an
// fdatasync of the sink to every run.
//
// Trees (under /tmp, removed at exit): "big" 2 GiB in 5 000 files and 300 folders,
// "small" 20 000 files of 1-4 KiB, "collide" 8 000 files whose ISO 9660 names
// collide (genisoimage gets -joliet-long there), "small100k" 100 000 files of
// 1-4 KiB. FENWIX_BENCH_IMAGE_TREES picks some (comma-separated names), and
// FENWIX_BENCH_IMAGE_PAIRS (3) sets the number of pairs.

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
  const QStringList picked =
      QString::fromStdString(EnvText("FENWIX_BENCH_IMAGE_TREES", "big,small,collide,small100k")).split(u',');
  const int pairs = static_cast<int>(EnvOr("FENWIX_BENCH_IMAGE_PAIRS", 3));
  std::printf("sink %s%s, %d interleaved pairs, builder / other per pair\n", kSink.c_str(),
              kSync ? " with fdatasync" : "", pairs);
  fenwix::bench::PrintRatioHeader();
  for (const TTreeShape& shape : kImageTrees) {
    if (!picked.contains(QString::fromStdString(shape.name))) continue;
    const TTree t = MakeTree(shape);
    const std::vector<std::string> jolietLong =
        shape.colliding ? std::vector<std::string>{"-joliet-long"} : std::vector<std::string>{};
    std::vector<std::string> genisoimage{"genisoimage", "-quiet", "-J", "-D"};
    genisoimage.insert(genisoimage.end(), jolietLong.begin(), jolietLong.end());
    const std::vector<std::string> xorriso{"xorriso", "-as", "mkisofs", "-quiet", "-J"};
    // One unmeasured copy first, so that every contender finds the files in the page cache.
    TimedInChild("warm", [&](const std::string& out) { return CopyFloor(t, out); });
    std::vector<double> ours, geniso, xorr, copy, oursMiB, genisoMiB;
    bool failed = false;
    for (int p = 0; p < pairs; ++p) {
      const TRun b = TimedInChild("builder", [&](const std::string& out) { return RunBuilder(t, out); });
      const TRun g = TimedTool("genisoimage", genisoimage, t);
      const TRun x = TimedTool("xorriso", xorriso, t);
      const TRun c = TimedInChild("copy", [&](const std::string& out) { return CopyFloor(t, out); });
      failed = failed || !b.ok || !g.ok || !x.ok || !c.ok;
      ours.push_back(b.seconds);
      geniso.push_back(g.seconds);
      xorr.push_back(x.seconds);
      copy.push_back(c.seconds);
      oursMiB.push_back(b.peakMiB);
      genisoMiB.push_back(g.peakMiB);
    }
    const std::string what =
        shape.name + " (" + std::to_string(shape.files) + " files, " + std::to_string(t.bytes >> 20) + " MiB)";
    if (failed) std::printf("%s: a run failed\n", what.c_str());
    fenwix::bench::PrintRatioRow(what.c_str(), "genisoimage", ours, geniso, "s");
    fenwix::bench::PrintRatioRow(what.c_str(), "xorriso", ours, xorr, "s");
    fenwix::bench::PrintRatioRow(what.c_str(), "copy floor", ours, copy, "s");
    fenwix::bench::PrintRatioRow(what.c_str(), "genisoimage peak", oursMiB, genisoMiB, "Mi");
    fs::remove_all(t.dir);
  }
  return 0;
}
