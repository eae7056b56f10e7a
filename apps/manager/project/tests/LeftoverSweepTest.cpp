// What killed runs left is removed at the next start; what a running save or engine
// still uses, and what is not ours, stays.
#include "apps/manager/project/LeftoverSweep.h"

#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <QDir>
#include <chrono>

#include "apps/manager/project/tests/ProjectTestSupport.h"
#include "platform/ipc/UniqueFd.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestEnvironment.h"

using namespace projecttest;

// An engine that has not read its list yet: the list's path is in its arguments.
FENWIX_CHILD_ROLE(engine_with_list) {
  ::pause();
  return 0;
}

namespace {

void MakeOld(const fs::path& file) {
  fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::minutes(5));
}

QStringList Names(const fs::path& folder) {
  return QDir(Q(folder)).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

TEST(LeftoverSweep, HandOffListsNoEngineWillRead) {
  const fs::path dir = fenwix::test::MakeTempDir("lists");
  const struct {
    const char* name;
    bool old, kept;
  } cases[] = {
      {"~fxc_fl-E-0123456789abcdef.fxc", true, false},
      {"~fxc_fl-iso-00000000000000ff.fxc", true, false},
      {"~fxc_fl-E-00000000000000aa.fxc", false, true},  // just written: the engine may not run yet
      {"~fxc_fl-F-00000000000000bb.fxc", true, true},   // an engine names it
      {"~fxc_fl-E-0123.fxc", true, true},
      {"project.fxc", true, true},
  };
  for (const auto& c : cases) {
    fenwix::test::WriteFile(dir / c.name, ";type=0\r\n");
    if (c.old) MakeOld(dir / c.name);
  }
  fs::create_symlink(dir / "project.fxc", dir / "~fxc_fl-G-00000000000000cc.fxc");
  auto engine = fenwix::test::StartChild("engine_with_list", {"manager_fl=" + (dir / cases[3].name).string()});

  EXPECT_EQ(SweepStaleHandOffLists(Q(dir)), 2);
  QStringList kept{"~fxc_fl-G-00000000000000cc.fxc"};
  for (const auto& c : cases)
    if (c.kept) kept << c.name;
  kept.sort();
  EXPECT_EQ(Names(dir), kept);

  engine.Kill();
  EXPECT_EQ(SweepStaleHandOffLists(Q(dir)), 1);
  EXPECT_FALSE(fs::exists(dir / cases[3].name));
}

TEST(LeftoverSweep, TemporariesOfSavesThatNoLongerRun) {
  const fs::path dir = fenwix::test::MakeTempDir("saves");
  const struct {
    const char* name;
    bool old, kept;
  } cases[] = {
      {"p.fxc.Ab12Cd", true, false}, {"Q.FXC.zz9900", true, false}, {"p.fxc.Ab12Cd7", true, true},
      {"p.txt.Ab12Cd", true, true},  {"r.fxc.Rr22Rr", false, true}, {"locked.fxc.Lk00Lk", true, true},
      {"p.fxc", true, true},
  };
  for (const auto& c : cases) {
    fenwix::test::WriteFile(dir / c.name, "partial");
    if (c.old) MakeOld(dir / c.name);
  }
  // A save that still runs holds its temporary's lock.
  fenwix::platform::UniqueFd running(::open((dir / "locked.fxc.Lk00Lk").c_str(), O_RDONLY));
  ASSERT_EQ(::flock(running.get(), LOCK_EX), 0);
  if (::geteuid() == 0) {
    fenwix::test::WriteFile(dir / "other.fxc.Ot00Ot", "another user's");
    MakeOld(dir / "other.fxc.Ot00Ot");
    ASSERT_EQ(::chown((dir / "other.fxc.Ot00Ot").c_str(), 65534, 65534), 0);
  }

  EXPECT_EQ(SweepStaleSaveTemporaries(Q(dir)), 2);
  for (const auto& c : cases) EXPECT_EQ(fs::exists(dir / c.name), c.kept) << c.name;
  if (::geteuid() == 0) {
    EXPECT_TRUE(fs::exists(dir / "other.fxc.Ot00Ot"));
  }

  // The save was killed: its lock went with it.
  running.reset();
  EXPECT_EQ(SweepStaleSaveTemporaries(Q(dir)), 1);
  EXPECT_FALSE(fs::exists(dir / "locked.fxc.Lk00Lk"));
}

}  // namespace
