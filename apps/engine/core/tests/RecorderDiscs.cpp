#include "apps/engine/core/tests/RecorderDiscs.h"

#include "drive/write/WriteEngine.h"

void WriteSession(fenwix::test::Recorder& rec, bool keepOpen) {
  TWriteEngine e(&rec.Drive());
  ASSERT_TRUE(fenwix::test::WriteFirstSession(rec, e, 512, 3, keepOpen));
  bool done = false;
  e.OnFinalizeDone = [&done](void*, bool) { done = true; };
  ASSERT_TRUE(e.Finalize());
  rec.Scheduler().WaitUntil([&done] { return done; });
}

void WriteRewritable(fenwix::test::Recorder& rec) {
  TWriteEngine e(&rec.Drive());
  e.FreeSpace(false);
  ASSERT_TRUE(e.Format());
  ASSERT_TRUE(rec.Write(0, fenwix::test::Sectors(64, 1)));
}

bool DiscIsBlank(fenwix::test::Recorder& rec) {
  TWriteEngine e(&rec.Drive());
  return e.IsBlank();
}
