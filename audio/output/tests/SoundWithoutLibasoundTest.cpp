// A program whose libasound is missing: sound goes to the null device, which plays
// every block, and the log says why, once. The library is replaced, for a child
// process, by a broken file of its name ahead of the system's on the loader's path.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "audio/output/MCI_Out.h"
#include "foundation/log/Log.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestEnvironment.h"

namespace {

FENWIX_CHILD_ROLE(sound_without_libasound) {
  ::unsetenv("FENWIX_AUDIO_DEVICE");
  TCustomLog log;
  log.Start();
  const auto logged = [&log] {
    int lines = 0;
    for (const TLogRecord& r : log.LogEvents().LockList())
      if (r.Unlocalised.startsWith(QStringLiteral("libasound failed to load - ")) &&
          r.Unlocalised.contains(QStringLiteral("libasound.so.2")))
        ++lines;
    return lines;
  };
  for (int run = 0; run < 2; ++run) {
    TMCI_Out out;
    if (!out.open(8000, 1, 16, 80, 4, 0, false)) return 2;
    const std::vector<uint8_t> tenth(1600, 0);
    out.rawwrite(tenth.data(), static_cast<int>(tenth.size()));
    out.SendLast();
    out.rawclose();
  }
  return logged() == 1 ? 0 : 3;
}

TEST(SoundWithoutLibasound, PlaysOnTheNullDeviceAndTheLogSaysWhyOnce) {
  const auto dir = fenwix::test::MakeTempDir("noasound");
  fenwix::test::WriteFile(dir / "libasound.so.2", "");
  const char* before = std::getenv("LD_LIBRARY_PATH");
  const std::string kept = before ? before : "";
  ::setenv("LD_LIBRARY_PATH", dir.c_str(), 1);
  auto child = fenwix::test::StartChild("sound_without_libasound");
  if (before)
    ::setenv("LD_LIBRARY_PATH", kept.c_str(), 1);
  else
    ::unsetenv("LD_LIBRARY_PATH");
  EXPECT_EQ(child.Wait(), 0);
}

}  // namespace
