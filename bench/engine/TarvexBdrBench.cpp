// Tarvex writing a folder to a virtual CD-R, DVD+R and BD-R on tmpfs without a screen,
// each against `cat` of the disc it wrote into a tmpfs file (the same bytes), and its
// data phase against that of the folder's image streamed alone into a tmpfs file
// (fenwix-demo-burn iso). Both data phases are timed alike: what is written is watched
// every 2 ms, and the phase lasts from its first to its last growth (the recorder's
// medium file; the folder the stream writes into, as it names its file only at the
// end). Finalising is Tarvex's time from the last growth to its exit. Rounds are
// interleaved and each medium's runs of a round follow one another; the medians and
// the per-round ratios are printed.
//
// FENWIX_BENCH_WRITE_MEDIA ("cd-r,dvd+r,bd-r") picks the media; FENWIX_BENCH_CDR_MIB
// (571, 598 MB), FENWIX_BENCH_DVDR_MIB (2048) and FENWIX_BENCH_BDR_MIB (2048) their
// folders' sizes, FENWIX_BENCH_BDR_ROUNDS (7) the rounds; the drives and sinks live in
// FENWIX_BENCH_IMAGE_SINK (/dev/shm). With FENWIX_BENCH_BDR_OTHER set to another Tarvex
// program (a copy of an earlier build), each round runs it too.

#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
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

// What the files directly in folder hold.
int64_t FolderBytes(const fs::path& folder) {
  int64_t bytes = 0;
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(folder, ec)) bytes += AllocatedBytes(e.path().string());
  return bytes;
}

// Watches what measure() gives every 2 ms, from construction to Stop(): the first and
// last time it grew, and what it held then.
class TGrowthWatch {
 public:
  explicit TGrowthWatch(std::function<int64_t()> measure) : measure_(std::move(measure)) {
    thread_ = std::thread([this] {
      for (int64_t seen = measure_(); running_.load(); std::this_thread::sleep_for(std::chrono::milliseconds(2))) {
        const int64_t now = measure_();
        if (now == seen) continue;
        if (first == Clock::time_point{}) first = Clock::now();
        last = Clock::now();
        seen = bytes = now;
      }
    });
  }
  ~TGrowthWatch() { Stop(); }
  void Stop() {
    running_ = false;
    if (thread_.joinable()) thread_.join();
  }
  bool Grew() const { return first != Clock::time_point{}; }
  double Seconds() const { return std::chrono::duration<double>(last - first).count(); }

  // Read after Stop().
  Clock::time_point first{}, last{};
  int64_t bytes = 0;

 private:
  std::function<int64_t()> measure_;
  std::atomic<bool> running_{true};
  std::thread thread_;
};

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
  TGrowthWatch watch([&] { return AllocatedBytes(medium); });
  const auto start = Clock::now();
  const TRun run = RunTarvex(tarvex, work, "Folder=" + t.dir.string() + "\nVolumeName=BENCH\nEraseMedia=No\n",
                             {{"FENWIX_VIRTUAL_DRIVES", drive}});
  const auto end = Clock::now();
  watch.Stop();
  TWrite w;
  w.ok = run.ok && watch.Grew();
  w.seconds = run.seconds;
  w.bytes = watch.bytes;
  w.startSeconds = std::chrono::duration<double>(watch.first - start).count();
  w.dataSeconds = watch.Seconds();
  w.finalSeconds = std::chrono::duration<double>(end - watch.last).count();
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

// The stream's data phase in MB/s; 0 on a failure.
double StreamMBs(const TTree& t) {
  const fs::path folder = kSink + "/fenwix_bench_stream_" + std::to_string(::getpid());
  fs::create_directories(folder);
  TGrowthWatch watch([&] { return FolderBytes(folder); });
  const TRun s = Tool({FENWIX_DEMO_BURN, "iso", t.dir.string(), (folder / "image.iso").string(), "--label", "BENCH"});
  watch.Stop();
  std::error_code ec;
  fs::remove_all(folder, ec);
  return s.ok && watch.Grew() && watch.Seconds() > 0 ? double(watch.bytes) / 1e6 / watch.Seconds() : 0;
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
