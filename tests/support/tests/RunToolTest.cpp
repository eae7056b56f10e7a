#include "tests/support/RunTool.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/support/ChildProcess.h"
#include "tests/support/TestEnvironment.h"

namespace {

using fenwix::test::RunTool;
using fenwix::test::ToolOptions;

const std::string kSelf = "/proc/self/exe";

// Far more than a pipe holds, on both channels at once.
FENWIX_CHILD_ROLE(flood) {
  const std::string block(4096, 'o'), errBlock(4096, 'e');
  for (int i = 0; i < 256; ++i) {
    std::fwrite(block.data(), 1, block.size(), stdout);
    std::fwrite(errBlock.data(), 1, errBlock.size(), stderr);
  }
  return 5;
}

FENWIX_CHILD_ROLE(sleep_long) {
  ::sleep(60);
  return 0;
}

TEST(RunTool, ArgumentsReachTheProgramUnchanged) {
  // Spaces, quotes, shell syntax and bytes that are not UTF-8: no shell reads them.
  const std::vector<std::string> args{"a b", "'q'", "\"d\"", "$(false); *", "", "\xff\xfe"};
  std::vector<std::string> argv{"printf", "[%s]"};
  argv.insert(argv.end(), args.begin(), args.end());
  const auto r = RunTool(argv);
  EXPECT_TRUE(r.finished);
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "[a b]['q'][\"d\"][$(false); *][][\xff\xfe]");
}

TEST(RunTool, QtTextsArePassedAsUtf8) {
  const auto r = RunTool(QStringLiteral("printf"), {"%s", QString::fromUtf8("é ü")});
  EXPECT_EQ(r.out, "é ü");
}

TEST(RunTool, ExitStatusAndStandardError) {
  const auto r = RunTool({"ls", "/no/such/folder"});
  EXPECT_TRUE(r.finished);
  EXPECT_EQ(r.code, 2);
  EXPECT_TRUE(r.out.empty());
  EXPECT_NE(r.err.find("/no/such/folder"), std::string::npos) << r.err;
}

TEST(RunTool, BothChannelsAreDrainedTogether) {
  ToolOptions o;
  o.env = {{"FENWIX_CHILD_ROLE", "flood"}};
  const auto apart = RunTool({kSelf}, o);
  EXPECT_EQ(apart.code, 5);
  EXPECT_EQ(apart.out, std::string(size_t{256} * 4096, 'o'));
  EXPECT_EQ(apart.err, std::string(size_t{256} * 4096, 'e'));
  EXPECT_GT(apart.peakKiB, 0);
  o.mergeErr = true;
  const auto merged = RunTool({kSelf}, o);
  EXPECT_EQ(merged.out.size(), 2u * 256 * 4096);
  EXPECT_TRUE(merged.err.empty());
}

TEST(RunTool, FolderEnvironmentAndOutputFile) {
  const auto dir = fenwix::test::MakeTempDir("tool");
  ToolOptions o;
  o.cwd = dir;
  EXPECT_EQ(RunTool({"pwd", "-P"}, o).out, std::filesystem::canonical(dir).string() + "\n");
  o.env = {{"FENWIX_TOOL_TEST", "x y"}, {"HOME", "/elsewhere"}};
  EXPECT_EQ(RunTool({"printenv", "FENWIX_TOOL_TEST", "HOME"}, o).out, "x y\n/elsewhere\n");
  o.outFile = dir / "out.txt";
  const auto r = RunTool({"printf", "into the file"}, o);
  EXPECT_EQ(r.code, 0);
  EXPECT_TRUE(r.out.empty());
  EXPECT_EQ(fenwix::test::ReadFile(o.outFile), "into the file");
}

TEST(RunTool, FailuresToStartOrFinishAreReported) {
  const auto missing = RunTool({"fenwix-no-such-program"});
  EXPECT_FALSE(missing.finished);
  EXPECT_EQ(missing.code, -1);
  EXPECT_NE(missing.err.find("cannot start fenwix-no-such-program"), std::string::npos) << missing.err;

  ToolOptions o;
  o.env = {{"FENWIX_CHILD_ROLE", "sleep_long"}};
  o.timeoutMs = 300;
  const auto late = RunTool({kSelf}, o);
  EXPECT_FALSE(late.finished);
  EXPECT_EQ(late.code, -1);
  EXPECT_NE(late.err.find("killed after 300 ms"), std::string::npos) << late.err;
}

}  // namespace
