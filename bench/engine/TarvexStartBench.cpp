// What a small job costs Tarvex beyond the work itself: its start-up and end, run
// without a screen from an answer file (Writer=ISO). Three paired series, interleaved:
//   - a 2-file folder, Tarvex against its own image library alone (fenwix-demo-burn iso);
//   - a 1 000-file folder, Tarvex against genisoimage -J -D;
//   - the 2-file folder in a home whose log is empty before each run against the same
//     home with a 30 MiB Fenwix.log put back before each run (both homes have their
//     registry from one unmeasured run, so only the log's size differs), and the same
//     with the log's line limit set to 5 000 (with 0, the setting's "no limit", every
//     run copies the whole log below its own lines); with the limit, the 30 MiB put back
//     makes every run cut it again and free its blocks, so a fourth home has it put
//     back once only: its runs find the log at its limit, as a user's home does after
//     the first run.
// Each run is a child process timed from start to exit; the median and the smallest
// per-pair ratio (Tarvex / other) are printed. FENWIX_BENCH_START_PAIRS (9) sets the pairs.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/support/ImageRuns.h"
#include "bench/support/PairedRatios.h"
#include "bench/support/TarvexRuns.h"
#include "platform/registry/Registry.h"

namespace {

using namespace fenwix::bench;

constexpr int64_t kBigLogBytes = int64_t{30} << 20;

fs::path FindLog(const fs::path& home) {
  for (const auto& e : fs::recursive_directory_iterator(home))
    if (e.path().filename() == "Fenwix.log") return e.path();
  return {};
}

// The lines the home's log has after one run, repeated to 30 MiB after its byte order mark.
std::string BigLog(const std::string& oneRun) {
  const std::string bom = "\xEF\xBB\xBF";
  const std::string body = oneRun.rfind(bom, 0) == 0 ? oneRun.substr(bom.size()) : oneRun;
  std::string text = bom;
  text.reserve(static_cast<std::size_t>(kBigLogBytes) + body.size());
  while (static_cast<int64_t>(text.size()) < kBigLogBytes) text += body;
  return text;
}

void Report(const char* what, const char* against, const TRunSeries& ours, const TRunSeries& theirs) {
  if (ours.failed || theirs.failed) std::printf("%s: a run failed\n", what);
  PrintRatioRow(what, against, ours.seconds, theirs.seconds, "s");
}

}  // namespace

int main() {
  const int pairs = static_cast<int>(EnvOr("FENWIX_BENCH_START_PAIRS", 9));
  std::printf("%d interleaved pairs, Tarvex / other per pair\n", pairs);
  PrintRatioHeader();
  const TTree two = MakeTree({"two", 2, 1, 1024, 4096, false, ".txt"});
  const TTree thousand = MakeTree({"thousand", 1000, 20, 1024, 4096, false, ".txt"});
  const TTarvexHome home, freshLog("_fresh_log"), bigLog("_big_log"), limitedLog("_limited_log"), cutLog("_cut_log");
  // One unmeasured run each: the files in the page cache and each home's registry made.
  for (const TTarvexHome* h : {&home, &freshLog, &bigLog, &limitedLog, &cutLog})
    Timed("warm.iso", [&](const std::string& out) { return TarvexToIso(FENWIX_TARVEX, *h, two.dir, out); });
  // The settings store is opened once per process and follows these folders: a child
  // sets the limit in each home.
  for (const TTarvexHome* h : {&limitedLog, &cutLog}) {
    const TRun set = InChild([h] {
      ::setenv("FENWIX_HOME", (h->dir / "home").c_str(), 1);
      ::setenv("FENWIX_MACHINE", (h->dir / "machine").c_str(), 1);
      fenwix::platform::Registry settings;
      if (!settings.OpenKey("\\Software\\Qel\\Fenwix\\5.0", true)) return 1;
      settings.WriteInteger("Log_MaxLines", 5000);
      return 0;
    });
    if (!set.ok) {
      std::printf("the line limit cannot be set\n");
      return 1;
    }
  }
  const fs::path freshLogFile = FindLog(freshLog.dir), bigLogFile = FindLog(bigLog.dir),
                 limitedLogFile = FindLog(limitedLog.dir), cutLogFile = FindLog(cutLog.dir);
  if (freshLogFile.empty() || bigLogFile.empty() || limitedLogFile.empty() || cutLogFile.empty()) {
    std::printf("no Fenwix.log after a run\n");
    return 1;
  }
  std::ifstream oneRun(bigLogFile, std::ios::binary);
  const std::string big = BigLog({std::istreambuf_iterator<char>(oneRun), std::istreambuf_iterator<char>()});
  // The 30 MiB once, cut to the limit by an unmeasured run.
  if (!WriteText(cutLogFile, big) ||
      !Timed("warm.iso", [&](const std::string& out) { return TarvexToIso(FENWIX_TARVEX, cutLog, two.dir, out); }).ok) {
    std::printf("the cut log's home cannot be made\n");
    return 1;
  }
  TRunSeries small, library, many, geniso, fresh, grown, limited, cut;
  for (int i = 0; i < pairs; ++i) {
    small.Add(
        Timed("tarvex.iso", [&](const std::string& out) { return TarvexToIso(FENWIX_TARVEX, home, two.dir, out); }));
    library.Add(Timed("library.iso", [&](const std::string& out) {
      return Tool({FENWIX_DEMO_BURN, "iso", two.dir.string(), out, "--label", "BENCH"});
    }));
    many.Add(Timed("tarvex.iso",
                   [&](const std::string& out) { return TarvexToIso(FENWIX_TARVEX, home, thousand.dir, out); }));
    geniso.Add(TimedTool("genisoimage", {"genisoimage", "-quiet", "-J", "-D"}, thousand));
    fs::remove(freshLogFile);
    fresh.Add(Timed("tarvex.iso",
                    [&](const std::string& out) { return TarvexToIso(FENWIX_TARVEX, freshLog, two.dir, out); }));
    if (!WriteText(bigLogFile, big)) grown.failed = true;
    grown.Add(
        Timed("tarvex.iso", [&](const std::string& out) { return TarvexToIso(FENWIX_TARVEX, bigLog, two.dir, out); }));
    if (!WriteText(limitedLogFile, big)) limited.failed = true;
    limited.Add(Timed("tarvex.iso",
                      [&](const std::string& out) { return TarvexToIso(FENWIX_TARVEX, limitedLog, two.dir, out); }));
    cut.Add(
        Timed("tarvex.iso", [&](const std::string& out) { return TarvexToIso(FENWIX_TARVEX, cutLog, two.dir, out); }));
  }
  Report("2 files", "library", small, library);
  Report("1 000 files", "genisoimage -J -D", many, geniso);
  Report("2 files, 30 MiB log", "empty log", grown, fresh);
  Report("30 MiB log, limit 5000", "empty log", limited, fresh);
  Report("log at its limit of 5000", "empty log", cut, fresh);
  fs::remove_all(two.dir);
  fs::remove_all(thousand.dir);
  return 0;
}
