// Tarvex writing a DVD-Video folder into an ISO file without a screen (an answer file:
// the folder, VideoDvd=Yes, Writer=ISO, the image file) against genisoimage -dvd-video
// and the copy floor, over one generated title: one PAL MPEG-2 clip authored by
// dvdauthor into every cell of a single title, so a big title costs one short encode.
//
// Runs go in interleaved rounds (Tarvex, genisoimage, copy floor, again), each a child
// process timed from start to exit; the median and smallest per-round ratio are printed.
// Every run first finds the title in the page cache (one unmeasured copy before).
// Tarvex flushes its image to the disk before it puts it in place and genisoimage does
// not: with a sink on a disk, FENWIX_BENCH_IMAGE_SYNC=1 times both up to the disk.
//
// FENWIX_BENCH_DVD_BYTES (1 220 000 000) sets the title's size, FENWIX_BENCH_DVD_CELLS
// (75) its cells, FENWIX_BENCH_IMAGE_PAIRS (7) the number of rounds.

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "bench/support/ImageRuns.h"
#include "bench/support/PairedRatios.h"
#include "bench/support/TarvexRuns.h"

namespace {

using namespace fenwix::bench;

// ffmpeg's pal-dvd target at 8 Mbit/s over noise gives about this much a frame.
constexpr int64_t kBytesPerFrame = 40760;

bool Ran(const std::vector<std::string>& argv, const fs::path& cwd) {
  const auto r = fenwix::test::RunTool(
      argv, fenwix::test::ToolOptions().Folder(cwd).Env("VIDEO_FORMAT", "PAL").MergeErr().TimeoutMs(3600000));
  if (!r.finished || r.code != 0) std::fprintf(stderr, "%s failed: %s\n", argv[0].c_str(), r.out.c_str());
  return r.finished && r.code == 0;
}

// A folder holding VIDEO_TS with one title of `cells` cells, about `bytes` in all; empty when it could not be made.
fs::path MakeTitle(const fs::path& dir, int64_t bytes, int cells) {
  fs::create_directories(dir);
  const int64_t frames = std::max<int64_t>(25, bytes / cells / kBytesPerFrame);
  const std::vector<std::string> encode{"ffmpeg",    "-v",
                                        "error",     "-y",
                                        "-f",        "lavfi",
                                        "-i",        "testsrc=size=352x288:rate=25,noise=alls=80:allf=t",
                                        "-frames:v", std::to_string(frames),
                                        "-target",   "pal-dvd",
                                        "-s",        "352x288",
                                        "-b:v",      "8000k",
                                        "-g",        "12",
                                        "-an",       "clip.mpg"};
  if (!Ran(encode, dir)) return {};
  // dvdauthor copies a file named twice in a title set only once: one name per cell.
  std::ofstream xml(dir / "title.xml");
  xml << R"(<dvdauthor dest="out"><vmgm /><titleset><titles><video format="pal" resolution="352x288"/><pgc>)";
  for (int i = 0; i < cells; ++i) {
    const std::string name = "cell" + std::to_string(i) + ".mpg";
    fs::create_symlink("clip.mpg", dir / name);
    xml << "<vob file=\"" << name << "\"/>";
  }
  xml << "</pgc></titles></titleset></dvdauthor>\n";
  xml.close();
  if (!Ran({"dvdauthor", "-x", "title.xml"}, dir)) return {};
  return dir / "out";
}

}  // namespace

int main() {
  const int64_t bytes = EnvOr("FENWIX_BENCH_DVD_BYTES", 1220000000);
  const int cells = static_cast<int>(EnvOr("FENWIX_BENCH_DVD_CELLS", 75));
  const int rounds = static_cast<int>(EnvOr("FENWIX_BENCH_IMAGE_PAIRS", 7));
  const fs::path work = fs::temp_directory_path() / ("fenwix_bench_dvd_" + std::to_string(::getpid()));
  TTree title{{"dvd", 0, 0, 0, 0, false}, MakeTitle(work, bytes, cells)};
  if (title.dir.empty()) {
    fs::remove_all(work);
    return 1;
  }
  for (const auto& e : fs::recursive_directory_iterator(title.dir))
    if (e.is_regular_file()) title.bytes += static_cast<int64_t>(e.file_size());
  std::printf("sink %s%s, %d interleaved rounds, Tarvex / other per round\n", kSink.c_str(),
              kSync ? " with fdatasync" : "", rounds);
  PrintRatioHeader();
  const TTarvexHome home;
  const std::string answers =
      "Folder=" + title.dir.string() + "\nVideoDvd=Yes\nWriter=ISO\nVolumeName=BENCH\nImageFile=";
  TimedInChild("warm", [&](const std::string& out) { return CopyFloor(title, out); });
  TRunSeries tarvex, geniso, copy;
  for (int i = 0; i < rounds; ++i) {
    tarvex.Add(Timed("tarvex.iso", [&](const std::string& out) {
      TRun r = RunTarvex(FENWIX_TARVEX, home.dir, answers + out + "\n");
      std::error_code ec;
      r.ok = r.ok && fs::file_size(out, ec) > static_cast<uintmax_t>(title.bytes);
      return r;
    }));
    geniso.Add(TimedTool("genisoimage", {"genisoimage", "-quiet", "-dvd-video"}, title));
    copy.Add(TimedInChild("copy", [&](const std::string& out) { return CopyFloor(title, out); }));
  }
  const std::string what = std::to_string(cells) + " cells, " + std::to_string(title.bytes >> 20) + " MiB";
  for (const auto& [name, s] : {std::pair{"Tarvex", &tarvex}, {"genisoimage", &geniso}, {"copy floor", &copy}})
    if (s->failed) std::printf("%s: a %s run failed\n", what.c_str(), name);
  PrintRatioRow(what.c_str(), "genisoimage -dvd", tarvex.seconds, geniso.seconds, "s");
  PrintRatioRow(what.c_str(), "copy floor", tarvex.seconds, copy.seconds, "s");
  PrintRatioRow(what.c_str(), "genisoimage/copy", geniso.seconds, copy.seconds, "s");
  fs::remove_all(work);
  return 0;
}
