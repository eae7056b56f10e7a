// Tarvex writing a folder to a virtual CD-R, DVD+R and BD-R on tmpfs without a screen,
// each against `cat` of the disc it wrote into a tmpfs file (the same bytes), and its
// data phase against the folder's image streamed alone into a tmpfs file
// (fenwix-demo-burn iso, its whole run). The recorder's medium file is watched every
// 2 ms while Tarvex runs: the data phase lasts from its first to its last growth,
// finalising from the last growth to Tarvex's exit. Rounds are interleaved and each
// medium's runs of a round follow one another; the medians and the per-round ratios
// are printed.
//
// FENWIX_BENCH_WRITE_MEDIA ("cd-r,dvd+r,bd-r") picks the media; FENWIX_BENCH_CDR_MIB
// (571, 598 MB), FENWIX_BENCH_DVDR_MIB (2048) and FENWIX_BENCH_BDR_MIB (2048) their
// folders' sizes, FENWIX_BENCH_BDR_ROUNDS (7) the rounds; the drives and sinks live in
// FENWIX_BENCH_IMAGE_SINK (/dev/shm). With FENWIX_BENCH_BDR_OTHER set to another Tarvex
// program (a copy of an earlier build), each round runs it too.

#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/ImageRuns.h"
#include "bench/support/PairedRatios.h"
#include "bench/support/TarvexRuns.h"
#include "platform/vrec/VirtualDrive.h"

namespace {

using namespace fenwix::bench;
namespace vrec = fenwix::platform::vrec;

struct TMedium {
  std::string kind, model, label;
  int64_t mib;
};

struct TWrite {
  double seconds = 0, startSeconds = 0, dataSeconds = 0, finalSeconds = 0, catSeconds = 0;
  int64_t bytes = 0;
  bool ok = false;
};

int64_t AllocatedBytes(const std::string& file) {
  struct stat st {};
  return ::stat(file.c_str(), &st) == 0 ? int64_t{st.st_blocks} * 512 : 0;
}

// `cat file > sink`, timed from start to exit.
TRun CatInto(const std::string& file, const std::string& sink) {
  TRun r;
  const auto start = Clock::now();
  const auto run =
      fenwix::test::RunTool({"cat", file}, fenwix::test::ToolOptions().OutputFile(sink).TimeoutMs(3600000));
  r.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  r.ok = run.finished && run.code == 0;
  return r;
}

// Tarvex writes the folder to a fresh disc of the medium's kind; then the disc it wrote
// is copied with cat, when asked.
TWrite TarvexToDisc(const std::string& tarvex, const TMedium& m, const TTree& t, int round, bool withCat) {
  const fs::path work = kSink + "/fenwix_bench_write_" + std::to_string(::getpid()) + "_" + std::to_string(round);
  fs::create_directories(work);
  const std::string drive = (work / "drive").string();
  vrec::CreateVirtualDrive(drive, m.model);
  vrec::InsertMedium(drive, m.kind);
  const std::string medium = drive + "/medium.img";
  std::atomic<bool> running{true};
  Clock::time_point first{}, last{};
  int64_t size = 0;
  std::thread watcher([&] {
    for (int64_t seen = AllocatedBytes(medium); running.load();
         std::this_thread::sleep_for(std::chrono::milliseconds(2))) {
      const int64_t now = AllocatedBytes(medium);
      if (now == seen) continue;
      if (first == Clock::time_point{}) first = Clock::now();
      last = Clock::now();
      seen = size = now;
    }
  });
  const auto start = Clock::now();
  const TRun run = RunTarvex(tarvex, work, "Folder=" + t.dir.string() + "\nVolumeName=BENCH\nEraseMedia=No\n",
                             {{"FENWIX_VIRTUAL_DRIVES", drive}});
  const auto end = Clock::now();
  running = false;
  watcher.join();
  TWrite w;
  w.ok = run.ok && first != Clock::time_point{};
  w.seconds = run.seconds;
  w.bytes = size;
  w.startSeconds = std::chrono::duration<double>(first - start).count();
  w.dataSeconds = std::chrono::duration<double>(last - first).count();
  w.finalSeconds = std::chrono::duration<double>(end - last).count();
  if (withCat) {
    const std::string sink = (work / "copy.img").string();
    const TRun cat = CatInto(medium, sink);
    w.ok = w.ok && cat.ok;
    w.catSeconds = cat.seconds;
  }
  std::error_code ec;
  fs::remove_all(work, ec);
  return w;
}

struct TSeries {
  std::vector<double> seconds, catSeconds, mbs, startSeconds, finalSeconds;
  bool failed = false;
  void Add(const TWrite& w) {
    failed = failed || !w.ok;
    seconds.push_back(w.seconds);
    catSeconds.push_back(w.catSeconds);
    mbs.push_back(w.dataSeconds > 0 ? double(w.bytes) / 1e6 / w.dataSeconds : 0);
    startSeconds.push_back(w.startSeconds);
    finalSeconds.push_back(w.finalSeconds);
  }
};

double StreamMBs(const TTree& t) {
  int64_t bytes = 0;
  const TRun s = Timed("write-stream", [&](const std::string& out) {
    TRun r = Tool({FENWIX_DEMO_BURN, "iso", t.dir.string(), out, "--label", "BENCH"});
    std::error_code ec;
    bytes = static_cast<int64_t>(fs::file_size(out, ec));
    return r;
  });
  return s.ok && s.seconds > 0 ? double(bytes) / 1e6 / s.seconds : 0;
}

// Start to first sector and last sector to exit.
void PrintEnds(const std::string& what, const TSeries& s) {
  std::printf("%-28s %9.3f s to the first sector, %.3f s from the last to exit (medians)\n", what.c_str(),
              Median(s.startSeconds), Median(s.finalSeconds));
}

std::vector<TMedium> ChosenMedia() {
  const std::vector<TMedium> all = {{"cd-r", "cdrw", "CD-R", EnvOr("FENWIX_BENCH_CDR_MIB", 571)},
                                    {"dvd+r", "dvdrw", "DVD+R", EnvOr("FENWIX_BENCH_DVDR_MIB", 2048)},
                                    {"bd-r", "bd", "BD-R", EnvOr("FENWIX_BENCH_BDR_MIB", 2048)}};
  std::vector<TMedium> chosen;
  std::stringstream names(EnvText("FENWIX_BENCH_WRITE_MEDIA", "cd-r,dvd+r,bd-r"));
  for (std::string name; std::getline(names, name, ',');)
    for (const TMedium& m : all)
      if (m.kind == name) chosen.push_back(m);
  return chosen;
}

}  // namespace

int main() {
  const int rounds = static_cast<int>(EnvOr("FENWIX_BENCH_BDR_ROUNDS", 7));
  const std::string other = EnvText("FENWIX_BENCH_BDR_OTHER", "");
  const std::vector<TMedium> media = ChosenMedia();
  // One folder per size, shared by the media of that size.
  std::map<int64_t, TTree> trees;
  for (const TMedium& m : media)
    if (!trees.count(m.mib)) {
      const int64_t files = m.mib >= 1024 ? 64 : 16;
      trees.emplace(m.mib, MakeTree({"write" + std::to_string(m.mib), files, 1, (m.mib << 20) / files,
                                     (m.mib << 20) / files, false}));
    }
  std::map<std::string, TSeries> tarvex, otherTarvex;
  std::map<std::string, std::vector<double>> streamMBs;
  bool failed = false;
  for (int i = 0; i < rounds; ++i)
    for (const TMedium& m : media) {
      const TTree& t = trees.at(m.mib);
      tarvex[m.kind].Add(TarvexToDisc(FENWIX_TARVEX, m, t, i, true));
      if (!other.empty()) otherTarvex[m.kind].Add(TarvexToDisc(other, m, t, i, true));
      streamMBs[m.kind].push_back(StreamMBs(t));
      failed = failed || streamMBs[m.kind].back() == 0;
    }
  for (auto& [mib, t] : trees) fs::remove_all(t.dir);
  for (const TMedium& m : media)
    failed = failed || tarvex[m.kind].failed || (!other.empty() && otherTarvex[m.kind].failed);
  if (failed) std::printf("a run failed\n");
  std::printf("Tarvex writing a folder to a virtual disc on %s, %d interleaved rounds\n", kSink.c_str(), rounds);
  PrintRatioHeader();
  for (const TMedium& m : media) {
    const std::string label = m.label + " " + std::to_string(m.mib) + " MiB";
    const TSeries& s = tarvex[m.kind];
    PrintRatioRow((label + ", whole run").c_str(), "cat of the disc", s.seconds, s.catSeconds, "s");
    PrintRatioRow((label + ", data phase").c_str(), "stream alone", s.mbs, streamMBs[m.kind], "MB");
    if (!other.empty()) {
      const TSeries& o = otherTarvex[m.kind];
      PrintRatioRow((label + ", other").c_str(), "cat of the disc", o.seconds, o.catSeconds, "s");
      PrintRatioRow((label + ", other data").c_str(), "stream alone", o.mbs, streamMBs[m.kind], "MB");
      PrintRatioRow((label + ", whole run").c_str(), "other Tarvex", s.seconds, o.seconds, "s");
    }
  }
  for (const TMedium& m : media) {
    PrintEnds(m.label, tarvex[m.kind]);
    if (!other.empty()) PrintEnds(m.label + ", other", otherTarvex[m.kind]);
  }
  return 0;
}
