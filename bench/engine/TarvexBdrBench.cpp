// Tarvex writing a folder to a virtual BD-R on tmpfs without a screen, against the same
// folder's image streamed alone into a tmpfs file (fenwix-demo-burn iso, its whole run).
// The recorder's medium file is watched every 2 ms while Tarvex runs: the data phase
// lasts from its first to its last growth, finalising from the last growth to Tarvex's
// exit. Rounds are interleaved; the median rates, their per-round ratio and the
// finalising time are printed.
//
// FENWIX_BENCH_BDR_MIB (2048) MiB in 64 files, FENWIX_BENCH_BDR_ROUNDS (3) rounds; the
// drive and the image sink live in FENWIX_BENCH_IMAGE_SINK (/dev/shm). With
// FENWIX_BENCH_BDR_OTHER set to another Tarvex program (a copy of an earlier build),
// each round runs it too and both are printed side by side.

#include <sys/stat.h>

#include <atomic>
#include <cstdio>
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

struct TWrite {
  double dataSeconds = 0, finalSeconds = 0;
  int64_t bytes = 0;
  bool ok = false;
};

int64_t AllocatedBytes(const std::string& file) {
  struct stat st {};
  return ::stat(file.c_str(), &st) == 0 ? int64_t{st.st_blocks} * 512 : 0;
}

TWrite TarvexToBdr(const std::string& tarvex, const TTree& t, int round) {
  const fs::path work = kSink + "/fenwix_bench_bdr_" + std::to_string(::getpid()) + "_" + std::to_string(round);
  fs::create_directories(work);
  const std::string drive = (work / "drive").string();
  vrec::CreateVirtualDrive(drive, "bd");
  vrec::InsertMedium(drive, "bd-r");
  const std::string medium = drive + "/medium.img";
  std::atomic<bool> running{true};
  Clock::time_point first{}, last{};
  int64_t size = 0;
  std::thread watcher([&] {
    for (int64_t seen = AllocatedBytes(medium); running.load(); std::this_thread::sleep_for(std::chrono::milliseconds(2))) {
      const int64_t now = AllocatedBytes(medium);
      if (now == seen) continue;
      if (first == Clock::time_point{}) first = Clock::now();
      last = Clock::now();
      seen = size = now;
    }
  });
  const TRun run = RunTarvex(tarvex, work, "Folder=" + t.dir.string() + "\nVolumeName=BENCH\nEraseMedia=No\n",
                             {{"FENWIX_VIRTUAL_DRIVES", drive}});
  const auto end = Clock::now();
  running = false;
  watcher.join();
  TWrite w;
  w.ok = run.ok && first != Clock::time_point{};
  w.bytes = size;
  w.dataSeconds = std::chrono::duration<double>(last - first).count();
  w.finalSeconds = std::chrono::duration<double>(end - last).count();
  std::error_code ec;
  fs::remove_all(work, ec);
  return w;
}

struct TSeries {
  std::vector<double> mbs, finalSeconds;
  bool failed = false;
  void Add(const TWrite& w) {
    failed = failed || !w.ok;
    mbs.push_back(w.dataSeconds > 0 ? double(w.bytes) / 1e6 / w.dataSeconds : 0);
    finalSeconds.push_back(w.finalSeconds);
  }
};

void PrintFinalising(const char* what, const std::vector<double>& seconds) {
  std::printf("%-28s %9.2f s (median; smallest %.2f s)\n", what, Median(seconds),
              *std::min_element(seconds.begin(), seconds.end()));
}

}  // namespace

int main() {
  const int64_t mib = EnvOr("FENWIX_BENCH_BDR_MIB", 2048);
  const int rounds = static_cast<int>(EnvOr("FENWIX_BENCH_BDR_ROUNDS", 3));
  const std::string other = EnvText("FENWIX_BENCH_BDR_OTHER", "");
  const TTreeShape shape{"bdr", 64, 1, (mib << 20) / 64, (mib << 20) / 64, false};
  const TTree t = MakeTree(shape);
  TSeries tarvex, otherTarvex;
  std::vector<double> streamMBs;
  bool failed = false;
  for (int i = 0; i < rounds; ++i) {
    tarvex.Add(TarvexToBdr(FENWIX_TARVEX, t, i));
    if (!other.empty()) otherTarvex.Add(TarvexToBdr(other, t, i));
    int64_t bytes = 0;
    const TRun s = Timed("bdr-stream", [&](const std::string& out) {
      TRun r = Tool({FENWIX_DEMO_BURN, "iso", t.dir.string(), out, "--label", "BENCH"});
      std::error_code ec;
      bytes = static_cast<int64_t>(fs::file_size(out, ec));
      return r;
    });
    failed = failed || !s.ok;
    streamMBs.push_back(s.seconds > 0 ? double(bytes) / 1e6 / s.seconds : 0);
  }
  fs::remove_all(t.dir);
  if (failed || tarvex.failed || otherTarvex.failed) std::printf("a run failed\n");
  std::printf("%lld MiB in 64 files to a virtual BD-R, %d interleaved rounds\n", static_cast<long long>(mib), rounds);
  PrintRatioHeader();
  PrintRatioRow("BD-R data phase", "stream alone", tarvex.mbs, streamMBs, "MB");
  if (!other.empty()) {
    PrintRatioRow("BD-R data phase, other", "stream alone", otherTarvex.mbs, streamMBs, "MB");
    PrintRatioRow("BD-R data phase", "other Tarvex", tarvex.mbs, otherTarvex.mbs, "MB");
  }
  PrintFinalising("last sector to exit", tarvex.finalSeconds);
  if (!other.empty()) PrintFinalising("last sector to exit, other", otherTarvex.finalSeconds);
  return 0;
}
