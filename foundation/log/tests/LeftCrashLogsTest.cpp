// The crash logs killed runs left: all of them are taken by the next run, lines and
// files, and nothing else in their folder is.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "foundation/log/LeftCrashLogs.h"
#include "foundation/log/tests/LogTestFiles.h"
#include "tests/support/QtPath.h"

namespace {

namespace fs = std::filesystem;

TEST(LeftCrashLogs, EveryLeftCrashLogIsTakenOnce) {
  const fs::path dir = fenwix::test::MakeTempDir("crashes");
  fenwix::test::WriteFile(logtest::CrashFileOf(dir, 11), "\xEF\xBB\xBFone\r\ntwo\r\n");
  fenwix::test::WriteFile(logtest::CrashFileOf(dir, 22), "\xEF\xBB\xBFthree\r\n");
  // Five files that must survive: the running process's own crash log, a PID that is not a number,
  // another name stem, a longer extension, and the main log.
  const std::string own = logtest::CrashFileOf(dir, ::getpid());
  for (const fs::path& kept : {fs::path(own), dir / "Kestory_Crash_PIDx.log", dir / "Other_PID33.log",
                               dir / "Kestory_Crash_PID44.log.bak", dir / "Fenwix.log"})
    fenwix::test::WriteFile(kept, "kept");

  // The path passed names the PID 22 file, yet that file is taken too, so the argument spares
  // nothing. Each file's lines follow a heading with its name, without the byte order mark and the
  // CR LF.
  const QStringList lines = TakeLeftCrashLogs(Q(logtest::CrashFileOf(dir, 22)));
  EXPECT_EQ(lines,
            (QStringList{"Log of an earlier run that did not end in order (Kestory_Crash_PID11.log):", "one", "two",
                         "Log of an earlier run that did not end in order (Kestory_Crash_PID22.log):", "three"}));
  EXPECT_FALSE(fs::exists(logtest::CrashFileOf(dir, 11)));
  EXPECT_FALSE(fs::exists(logtest::CrashFileOf(dir, 22)));
  int left = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++left;
  EXPECT_EQ(left, 5);
  // A second call finds nothing, as the first removed the files it read.
  EXPECT_TRUE(TakeLeftCrashLogs(Q(logtest::CrashFileOf(dir, 11))).isEmpty());
}

}  // namespace
