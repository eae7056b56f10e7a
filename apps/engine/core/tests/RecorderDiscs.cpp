#include "apps/engine/core/tests/RecorderDiscs.h"

#include "drive/write/WriteEngine.h"
#include "tests/support/RunTool.h"
#include "tests/support/TestEnvironment.h"

namespace {

void CloseSession(fenwix::test::Recorder& rec, TWriteEngine& e) {
  bool done = false;
  e.OnFinalizeDone = [&done](void*, bool) { done = true; };
  ASSERT_TRUE(e.Finalize());
  rec.Scheduler().WaitUntil([&done] { return done; });
}

}  // namespace

void WriteSession(fenwix::test::Recorder& rec, bool keepOpen) {
  TWriteEngine e(&rec.Drive());
  ASSERT_TRUE(fenwix::test::WriteFirstSession(rec, e, 512, 3, keepOpen));
  CloseSession(rec, e);
}

void WriteReadableSession(fenwix::test::Recorder& rec) {
  const auto dir = fenwix::test::MakeTempDir("session");
  fenwix::test::WriteFile(dir / "src" / "old.txt", "kept from the first session");
  const auto made =
      fenwix::test::RunTool({"genisoimage", "-quiet", "-J", "-o", (dir / "s.iso").string(), (dir / "src").string()},
                            fenwix::test::ToolOptions().TimeoutMs(30000));
  ASSERT_TRUE(made.finished && made.code == 0) << made.err;
  const std::string image = fenwix::test::ReadFile(dir / "s.iso");
  std::vector<uint8_t> sectors(image.begin(), image.end());
  sectors.resize((sectors.size() + 2047) / 2048 * 2048);
  TWriteEngine e(&rec.Drive());
  e.Profile();
  e.FreeSpace(false);
  e.BlockCount = int32_t(sectors.size() / 2048);
  e.Multisession = true;
  ASSERT_TRUE(e.InitDataWrite());
  ASSERT_TRUE(rec.Write(0, sectors));
  CloseSession(rec, e);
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
