// A program whose libfaad is missing: the AAC decoder refuses to open and the log says
// why, once. The library is replaced, for a child process, by a broken file of its name
// ahead of the system's on the loader's path.
#include <gtest/gtest.h>

#include "foundation/log/Log.h"
#include "media/aac/AacFrameDecoder.h"
#include "tests/support/MissingLibrary.h"

namespace {

FENWIX_CHILD_ROLE(aac_without_libfaad) {
  TCustomLog log;
  log.Start();
  const auto logged = [&log] {
    return fenwix::test::LinesNamingLibrary(log, QStringLiteral("AAC: libfaad failed to load - "),
                                            QStringLiteral("libfaad.so.2"));
  };
  TAacFrameDecoder first, second;
  if (first.Init(AV_SAMPLE_FMT_NONE, 0, 44100, {}) != -1) return 2;
  if (logged() != 1) return 3;
  if (second.Init(AV_SAMPLE_FMT_NONE, 0, 44100, {}) != -1) return 4;
  return logged() == 1 ? 0 : 5;
}

TEST(AacWithoutLibfaad, TheDecoderRefusesToOpenAndTheLogSaysWhyOnce) {
  EXPECT_EQ(fenwix::test::RunWithoutLibrary("aac_without_libfaad", "libfaad.so.2"), 0);
}

}  // namespace
