// A program whose libfaad is missing: the AAC decoder refuses to open and the log says
// why, once. The library is replaced, for a child process, by a broken file of its name
// ahead of the system's on the loader's path.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "foundation/log/Log.h"
#include "media/aac/AacFrameDecoder.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestEnvironment.h"

namespace {

FENWIX_CHILD_ROLE(aac_without_libfaad) {
  TCustomLog log;
  log.Start();
  const auto logged = [&log] {
    int lines = 0;
    for (const TLogRecord& r : log.LogEvents().LockList())
      if (r.Unlocalised.startsWith(QStringLiteral("AAC: libfaad failed to load - ")) &&
          r.Unlocalised.contains(QStringLiteral("libfaad.so.2")))
        ++lines;
    return lines;
  };
  TAacFrameDecoder first, second;
  if (first.Init(AV_SAMPLE_FMT_NONE, 0, 44100, {}) != -1) return 2;
  if (logged() != 1) return 3;
  if (second.Init(AV_SAMPLE_FMT_NONE, 0, 44100, {}) != -1) return 4;
  return logged() == 1 ? 0 : 5;
}

TEST(AacWithoutLibfaad, TheDecoderRefusesToOpenAndTheLogSaysWhyOnce) {
  const auto dir = fenwix::test::MakeTempDir("nofaad");
  fenwix::test::WriteFile(dir / "libfaad.so.2", "");
  const char* before = std::getenv("LD_LIBRARY_PATH");
  const std::string kept = before ? before : "";
  ::setenv("LD_LIBRARY_PATH", dir.c_str(), 1);
  auto child = fenwix::test::StartChild("aac_without_libfaad");
  if (before)
    ::setenv("LD_LIBRARY_PATH", kept.c_str(), 1);
  else
    ::unsetenv("LD_LIBRARY_PATH");
  EXPECT_EQ(child.Wait(), 0);
}

}  // namespace
