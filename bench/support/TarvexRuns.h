#pragma once
// Tarvex run without a screen from an answer file, as the engine benchmarks time it:
// private FENWIX_HOME and FENWIX_MACHINE folders (no user setting is touched), output
// discarded, timed from start to exit with its peak memory.

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "bench/support/ImageRuns.h"
#include "tests/support/RunTool.h"

namespace fenwix::bench {

// Writes text to path; false when it could not be written whole.
inline bool WriteText(const fs::path& path, const std::string& text) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  return std::fclose(f) == 0 && ok;
}

// A benchmark's own folder for Tarvex's home, machine and answer files, gone at the end;
// name tells apart the homes of one benchmark.
struct TTarvexHome {
  fs::path dir;
  explicit TTarvexHome(const std::string& name = {})
      : dir(fs::temp_directory_path() / ("fenwix_bench_tarvex_" + std::to_string(::getpid()) + name)) {
    fs::create_directories(dir);
  }
  ~TTarvexHome() { fs::remove_all(dir); }
  TTarvexHome(const TTarvexHome&) = delete;
  TTarvexHome& operator=(const TTarvexHome&) = delete;
};

// Runs tarvex with answers, its home, machine and answer file in dir; env adds variables (a virtual drive, for one). ok
// means exit 0.
inline TRun RunTarvex(const std::string& tarvex, const fs::path& dir, const std::string& answers,
                      const std::vector<std::pair<std::string, std::string>>& env = {}) {
  const fs::path file = dir / "answers.txt";
  if (!WriteText(file, answers)) return {};
  auto options = fenwix::test::ToolOptions()
                     .Env("QT_QPA_PLATFORM", "offscreen")
                     .Env("FENWIX_HOME", (dir / "home").string())
                     .Env("FENWIX_MACHINE", (dir / "machine").string())
                     .OutputFile("/dev/null")
                     .MergeErr()
                     .TimeoutMs(3600000);
  for (const auto& [name, value] : env) options = options.Env(name, value);
  const auto start = Clock::now();
  const auto run = fenwix::test::RunTool({tarvex, "-answers=" + file.string()}, options);
  TRun r;
  r.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  r.peakMiB = static_cast<double>(run.peakKiB) / 1024.0;
  r.ok = run.finished && run.code == 0;
  return r;
}

// Tarvex writing folder into the ISO file out; ok also asks for a file that is not empty.
inline TRun TarvexToIso(const std::string& tarvex, const TTarvexHome& home, const fs::path& folder,
                        const std::string& out) {
  TRun r = RunTarvex(tarvex, home.dir,
                     "Folder=" + folder.string() + "\nWriter=ISO\nImageFile=" + out + "\nVolumeName=BENCH\n");
  std::error_code ec;
  r.ok = r.ok && fs::file_size(out, ec) > 0;
  return r;
}

}  // namespace fenwix::bench
