#pragma once
// The builder's run over a generated tree, as the image benchmarks make it: ScanList of
// the tree's folder (ISO 9660 and Joliet, no UDF), BuildStructures into a cache file
// beside out, and the stream read into out in 4 MiB reads.

#include <fcntl.h>
#include <unistd.h>

#include <QString>
#include <array>
#include <string>
#include <vector>

#include "bench/support/ImageRuns.h"
#include "image/tree/ImageStream.h"
#include "image/tree/ImageTree.h"

namespace fenwix::bench {

// Seconds of the scan, the structures and the stream.
using TBuilderPhases = std::array<double, 3>;

// 0, else the step that failed: 2 the scan, 3 the structures, 4 opening out, 5 a
// write. phases, when given, gets the time of each phase.
inline int RunBuilder(const TTree& t, const std::string& out, TBuilderPhases* phases = nullptr) {
  const std::string cachePath = out + ".cache";
  const QString cache = QString::fromStdString(cachePath);
  TBuilderPhases times{};
  auto at = Clock::now();
  const auto lap = [&](std::size_t phase) {
    const auto now = Clock::now();
    times[phase] = std::chrono::duration<double>(now - at).count();
    at = now;
  };
  TImageTree tree;
  tree.IncludeUdf = false;
  tree.IncludeIso = tree.IncludeJoliet = true;
  tree.IncludeIsoFileVersion = true;
  if (!tree.ScanList({QString::fromStdString(t.dir.string())}, false, false)) return 2;
  lap(0);
  if (!tree.BuildStructures(cache, true)) return 3;
  lap(1);
  {
    TImageStream stream(tree, cache);
    const int fd = ::open(out.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
    if (fd < 0) return 4;
    std::vector<uint8_t> buffer(4 << 20);
    for (int64_t n; (n = stream.Read(buffer.data(), static_cast<int64_t>(buffer.size()))) > 0;)
      if (::write(fd, buffer.data(), static_cast<std::size_t>(n)) != n) {
        ::close(fd);
        return 5;
      }
    ::close(fd);
  }
  lap(2);
  ::unlink(cachePath.c_str());
  if (phases) *phases = times;
  return 0;
}

}  // namespace fenwix::bench
