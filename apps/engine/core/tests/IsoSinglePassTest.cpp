// An ISO file is written from the sources in one pass: the cache holds the structures
// only, never a copy of the files' data, and the image reads back whole.
#include <gtest/gtest.h>

#include "apps/engine/core/tests/WriteRunSupport.h"
#include "apps/manager/project/ProjectKinds.h"
#include "tests/support/RunTool.h"
#include "tests/support/TestEnvironment.h"

namespace {

using namespace enginetest;
using fenwix::test::MakeTempDir;
using fenwix::test::RunTool;
using fenwix::test::WriteFile;

class OnePassIsoRun : public WriteRun {
 public:
  OnePassIsoRun(Window& w, SchedulerPoster& p, const fs::path& source, const fs::path& target)
      : WriteRun(w, p, nullptr, PROJECT_KIND_CREATEISO, source, Fs::IsoJoliet, false) {
    SetIsoFile(target);
  }
  using TEngineRun::BuildDataStructures;
  using TEngineRun::WriteIsoTarget;
  bool Load() { return InstallProject(); }
};

// Bytes that differ from block to block, so a misplaced block shows.
std::string BlockPattern(size_t bytes) {
  std::string s(bytes, '\0');
  for (size_t i = 0; i < bytes; ++i) s[i] = char((i / 2048 * 7 + i) & 0xFF);
  return s;
}

TEST(IsoSinglePass, CacheHoldsNoFileDataAndTheImageReadsBack) {
  StartedLog log;
  const fs::path src = MakeTempDir("src");
  const std::string big = BlockPattern(6 << 20), small = "a small file\n";
  WriteFile(src / "data" / "big.bin", big);
  WriteFile(src / "small.txt", small);
  const fs::path target = MakeTempDir("out") / "out.iso";

  Recorder unused{"dvd+r"};
  SchedulerPoster poster;
  poster.scheduler = &unused.Scheduler();
  Window w;
  OnePassIsoRun run(w, poster, src, target);
  ASSERT_TRUE(run.Load());
  ASSERT_TRUE(run.BuildDataStructures()) << log.All();
  const fs::path cache = run.TemporaryImageFile().toStdString();
  ASSERT_TRUE(fs::is_regular_file(cache));
  EXPECT_LT(fs::file_size(cache), 1u << 20) << "the files' data went into the cache";
  ASSERT_TRUE(run.WriteIsoTarget()) << log.All();
  EXPECT_FALSE(fs::exists(cache));
  EXPECT_EQ(int64_t(fs::file_size(target)), run.Tree().ImageSize() * 2048);

  for (const auto& [inner, content] : {std::pair{"/DATA/BIG.BIN;1", &big}, {"/SMALL.TXT;1", &small}}) {
    const auto r = RunTool({"isoinfo", "-i", target.string(), "-x", inner});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(r.out == *content) << inner;
  }
}

}  // namespace
