// Tarvex making an ISO file without a screen (an answer file: the folder, Writer=ISO,
// the image file) against the image library alone (fenwix-demo-burn iso), genisoimage
// -J -D and -J -r, and the copy floor, over the same generated trees. Without -D or -r,
// genisoimage leaves out every folder nested deeper than ISO 9660 allows (7 200 of the
// small tree's 20 000 files), so it would be timed on less than the others write.
//
// Runs go in interleaved rounds (Tarvex, library, genisoimage -J -D, genisoimage -J -r,
// copy floor, again), each a child process timed from start to exit, with its peak
// memory; the median and smallest per-round ratio (Tarvex / other) are printed per tree,
// with the library against the copy floor and Tarvex's time per file. Tarvex runs with
// private FENWIX_HOME and FENWIX_MACHINE folders, so no user setting is touched.
//
// FENWIX_BENCH_IMAGE_TREES picks trees (comma-separated: big, small, collide,
// small100k, dat20k, dat100k, txt20k, txt100k; small400k when asked),
// FENWIX_BENCH_IMAGE_PAIRS (3) sets the number of rounds.

#include <QString>
#include <QStringList>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/support/ImageRuns.h"
#include "bench/support/PairedRatios.h"
#include "bench/support/TarvexRuns.h"

namespace {

using namespace fenwix::bench;

}  // namespace

int main() {
  const QStringList picked =
      QString::fromStdString(
          EnvText("FENWIX_BENCH_IMAGE_TREES", "big,small,collide,small100k,dat20k,dat100k,txt20k,txt100k"))
          .split(u',');
  const int rounds = static_cast<int>(EnvOr("FENWIX_BENCH_IMAGE_PAIRS", 3));
  std::printf("sink %s%s, %d interleaved rounds, Tarvex / other per round\n", kSink.c_str(),
              kSync ? " with fdatasync" : "", rounds);
  PrintRatioHeader();
  const TTarvexHome home;
  for (const TTreeShape& shape : kImageTrees) {
    if (!picked.contains(QString::fromStdString(shape.name))) continue;
    const TTree t = MakeTree(shape);
    std::vector<std::string> jolietLong;
    if (shape.colliding) jolietLong.push_back("-joliet-long");
    std::vector<std::string> geniso{"genisoimage", "-quiet", "-J", "-D"}, genisoRr{"genisoimage", "-quiet", "-J", "-r"};
    geniso.insert(geniso.end(), jolietLong.begin(), jolietLong.end());
    genisoRr.insert(genisoRr.end(), jolietLong.begin(), jolietLong.end());
    // One unmeasured copy first, so that every contender finds the files in the page cache.
    TimedInChild("warm", [&](const std::string& out) { return CopyFloor(t, out); });
    TRunSeries tarvex, library, g, gr, copy;
    for (int i = 0; i < rounds; ++i) {
      tarvex.Add(
          Timed("tarvex.iso", [&](const std::string& out) { return TarvexToIso(FENWIX_TARVEX, home, t.dir, out); }));
      library.Add(Timed("library.iso", [&](const std::string& out) {
        return Tool({FENWIX_DEMO_BURN, "iso", t.dir.string(), out, "--label", "BENCH"});
      }));
      g.Add(TimedTool("genisoimage", geniso, t));
      gr.Add(TimedTool("genisoimage-r", genisoRr, t));
      copy.Add(TimedInChild("copy", [&](const std::string& out) { return CopyFloor(t, out); }));
    }
    const std::string what =
        shape.name + " (" + std::to_string(shape.files) + " files, " + std::to_string(t.bytes >> 20) + " MiB)";
    for (const auto& [name, s] : {std::pair{"Tarvex", &tarvex},
                                  {"library", &library},
                                  {"genisoimage", &g},
                                  {"genisoimage -r", &gr},
                                  {"copy floor", &copy}})
      if (s->failed) std::printf("%s: a %s run failed\n", what.c_str(), name);
    PrintRatioRow(what.c_str(), "library", tarvex.seconds, library.seconds, "s");
    PrintRatioRow(what.c_str(), "genisoimage -J -D", tarvex.seconds, g.seconds, "s");
    PrintRatioRow(what.c_str(), "genisoimage -J -r", tarvex.seconds, gr.seconds, "s");
    PrintRatioRow(what.c_str(), "copy floor", tarvex.seconds, copy.seconds, "s");
    PrintRatioRow(what.c_str(), "library/copy", library.seconds, copy.seconds, "s");
    PrintRatioRow(what.c_str(), "library peak", tarvex.peakMiB, library.peakMiB, "Mi");
    std::printf("%-28s Tarvex per file %8.1f us\n", what.c_str(), Median(tarvex.seconds) / double(shape.files) * 1e6);
    fs::remove_all(t.dir);
  }
  return 0;
}
