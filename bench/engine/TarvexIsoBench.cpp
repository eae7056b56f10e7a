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
// The drive row ("dvd20k") writes the 20 000 small files named ".dat" and the same
// named ".txt" to a virtual DVD+R on the sink, in turns: with a drive as the target the
// audio-CD offer looks into every file named as media, so the ratio is what that costs.
// With FENWIX_BENCH_DVD_OTHER set to another Tarvex program (a copy of an earlier
// build), each round runs it on the ".dat" folder too and both are compared.
//
// FENWIX_BENCH_IMAGE_TREES picks trees (comma-separated: big, small, collide,
// small100k, dat20k, dat100k, txt20k, txt100k, dvd20k; small400k when asked),
// FENWIX_BENCH_IMAGE_PAIRS (3) sets the number of rounds.

#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/support/ImageRuns.h"
#include "bench/support/PairedRatios.h"
#include "bench/support/TarvexRuns.h"
#include "platform/vrec/VirtualDrive.h"

namespace {

using namespace fenwix::bench;

// Tarvex writing folder to a blank DVD+R in a new virtual drive on the sink.
TRun TarvexToDvd(const std::string& tarvex, const TTarvexHome& home, const fs::path& folder) {
  const std::string drive = kSink + "/fenwix_bench_dvd_" + std::to_string(::getpid());
  fs::remove_all(drive);
  fenwix::platform::vrec::CreateVirtualDrive(drive, "dvdrw");
  fenwix::platform::vrec::InsertMedium(drive, "dvd+r");
  const TRun r = RunTarvex(tarvex, home.dir, "Folder=" + folder.string() + "\nVolumeName=BENCH\nEraseMedia=No\n",
                           {{"FENWIX_VIRTUAL_DRIVES", drive}});
  fs::remove_all(drive);
  return r;
}

void DriveRow(const TTarvexHome& home, int rounds) {
  const auto shape = [](const char* name) {
    return *std::find_if(kImageTrees.begin(), kImageTrees.end(), [&](const TTreeShape& s) { return s.name == name; });
  };
  const TTree dat = MakeTree(shape("dat20k")), txt = MakeTree(shape("txt20k"));
  for (const TTree* tree : {&dat, &txt})
    TimedInChild("warm", [&](const std::string& out) { return CopyFloor(*tree, out); });
  const std::string other = EnvText("FENWIX_BENCH_DVD_OTHER", "");
  TRunSeries d, t, o;
  for (int i = 0; i < rounds; ++i) {
    d.Add(TarvexToDvd(FENWIX_TARVEX, home, dat.dir));
    t.Add(TarvexToDvd(FENWIX_TARVEX, home, txt.dir));
    if (!other.empty()) o.Add(TarvexToDvd(other, home, dat.dir));
  }
  if (d.failed || t.failed || o.failed) std::printf("dvd20k: a run failed\n");
  PrintRatioRow("dvd20k (.dat to DVD+R)", ".txt to DVD+R", d.seconds, t.seconds, "s");
  if (!other.empty()) {
    PrintRatioRow("dvd20k (.dat to DVD+R)", "other Tarvex .dat", d.seconds, o.seconds, "s");
    PrintRatioRow("other Tarvex .dat", ".txt to DVD+R", o.seconds, t.seconds, "s");
  }
  fs::remove_all(dat.dir);
  fs::remove_all(txt.dir);
}

}  // namespace

int main() {
  const QStringList picked =
      QString::fromStdString(
          EnvText("FENWIX_BENCH_IMAGE_TREES", "big,small,collide,small100k,dat20k,dat100k,txt20k,txt100k,dvd20k"))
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
  if (picked.contains(QStringLiteral("dvd20k"))) DriveRow(home, rounds);
  return 0;
}
