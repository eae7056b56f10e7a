// A program whose libasound is missing: sound goes to the null device, which plays
// every block, and the log says why, once. The library is replaced, for a child
// process, by a broken file of its name ahead of the system's on the loader's path.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "audio/output/MCI_Out.h"
#include "foundation/log/Log.h"
#include "tests/support/MissingLibrary.h"

namespace {

FENWIX_CHILD_ROLE(sound_without_libasound) {
  ::unsetenv("FENWIX_AUDIO_DEVICE");
  TCustomLog log;
  log.Start();
  for (int run = 0; run < 2; ++run) {
    TMCI_Out out;
    if (!out.open(8000, 1, 16, 80, 4, 0, false)) return 2;
    const std::vector<uint8_t> tenth(1600, 0);
    out.rawwrite(tenth.data(), static_cast<int>(tenth.size()));
    out.SendLast();
    out.rawclose();
  }
  return fenwix::test::LinesNamingLibrary(log, QStringLiteral("libasound failed to load - "),
                                          QStringLiteral("libasound.so.2")) == 1
             ? 0
             : 3;
}

TEST(SoundWithoutLibasound, PlaysOnTheNullDeviceAndTheLogSaysWhyOnce) {
  EXPECT_EQ(fenwix::test::RunWithoutLibrary("sound_without_libasound", "libasound.so.2"), 0);
}

}  // namespace
