// A second session that replaces files of the first on the recorder, for names the disc
// holds in another form than their source's (Joliet has no room for some characters and
// long names): each replaced file is in the new session once, with its new bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "apps/engine/core/tests/WriteRunSupport.h"
#include "apps/manager/project/ProjectKinds.h"
#include "drive/write/WriteEngine.h"
#include "tests/support/RunTool.h"
#include "tests/support/TestEnvironment.h"

namespace {

using namespace enginetest;
using fenwix::test::RunTool;

struct NameCase {
  const char* kind;
  std::string source;  // the path in the source folder
  std::string disc;    // the Joliet path on the disc
};

const std::vector<NameCase>& NameCases() {
  static const std::vector<NameCase> cases = {
      {"plain", "plain.txt", "plain.txt"},
      {"semicolon", "semi;colon.txt", "semi_colon.txt"},
      {"star", "star*.txt", "star_.txt"},
      {"colon", "co:lon.txt", "co_lon.txt"},
      {"question mark", "what?.txt", "what_.txt"},
      {"double quote", "say\"hi\".txt", "say_hi_.txt"},
      {"backslash", "back\\slash.txt", "back_slash.txt"},
      {"beyond the BMP", "smile\xF0\x9F\x98\x80.txt", "smile_.txt"},
      {"over 110 characters", std::string(120, 'l') + ".txt", std::string(104, 'l') + ".txt"},
      {"in a folder whose name changes", "semi;folder/inner.txt", "semi_folder/inner.txt"},
  };
  return cases;
}

// Each file of the same size in both sessions, so that only the policy replaces it.
fs::path Folder(const std::string& hint, const std::string& version) {
  fs::path dir = fenwix::test::MakeTempDir(hint);
  for (const NameCase& c : NameCases()) fenwix::test::WriteFile(dir / c.source, version + " bytes of " + c.kind);
  return dir;
}

// isoinfo -J -f: the files of the session that starts at start, without their ";1".
std::vector<std::string> JolietFiles(const fs::path& image, int64_t start) {
  const auto r = RunTool({"isoinfo", "-J", "-f", "-T", std::to_string(start), "-i", image.string()},
                         fenwix::test::ToolOptions().Env("LC_ALL", "C.UTF-8"));
  EXPECT_EQ(r.code, 0) << r.err;
  std::vector<std::string> files;
  size_t at = 0;
  for (size_t end; (end = r.out.find('\n', at)) != std::string::npos; at = end + 1) {
    std::string line = r.out.substr(at, end - at);
    if (line.size() < 2 || line.compare(line.size() - 2, 2, ";1") != 0) continue;
    files.push_back(line.substr(1, line.size() - 3));
  }
  std::sort(files.begin(), files.end());
  return files;
}

TEST(ReplacedFiles, EachIsOnTheDiscOnceWithItsNewBytes) {
  StartedLog log;
  Recorder rec("dvd+r");
  Window w1, w2;
  SchedulerPoster poster1, poster2;
  auto run1 =
      std::make_unique<WriteRun>(w1, poster1, &rec, PROJECT_KIND_DATA, Folder("old", "old"), Fs::IsoJoliet, true);
  RunToEnd(rec, *run1, w1);
  ASSERT_EQ(run1->MediaStats().Msr.Success, 1) << log.All();
  rec.Drive().CloseTray(true, 5);
  rec.Drive().Ready(0);

  auto run2 = std::make_unique<WriteRun>(w2, poster2, &rec, PROJECT_KIND_MULTISESSION, Folder("new", "new"),
                                         Fs::IsoJoliet, false);
  run2->Tree().SetDupeFilePolicy(FUP_ALWAYS);
  RunToEnd(rec, *run2, w2);
  ASSERT_EQ(run2->MediaStats().Msr.Success, 1) << log.All();
  const int64_t start = run2->WriteEngine()->FirstSectorIndex;
  ASSERT_GT(start, 0);

  const fs::path disc = Export(rec, "replaced.iso");
  std::vector<std::string> expected;
  for (const NameCase& c : NameCases()) expected.push_back(c.disc);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(JolietFiles(disc, start), expected);

  const fs::path byXorriso = fenwix::test::MakeTempDir("xorriso");
  ASSERT_EQ(RunTool({"xorriso", "-abort_on", "FAILURE", "-indev", disc.string(), "-load", "sbsector",
                     std::to_string(start), "-osirrox", "on", "-extract", "/", byXorriso.string()})
                .code,
            0);
  const fs::path by7z = fenwix::test::MakeTempDir("7z");
  ASSERT_EQ(RunTool({"7z", "x", "-y", "-o" + by7z.string(), LastSessionFirst(disc, start).string()}).code, 0);
  for (const NameCase& c : NameCases()) {
    SCOPED_TRACE(c.kind);
    const std::string bytes = std::string("new bytes of ") + c.kind;
    for (const fs::path& out : {byXorriso, by7z}) {
      ASSERT_TRUE(fs::is_regular_file(out / c.disc)) << out / c.disc;
      EXPECT_EQ(fenwix::test::ReadFile(out / c.disc), bytes) << out;
    }
  }
}

}  // namespace
