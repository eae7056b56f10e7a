#include "apps/engine/core/tests/WriteRunSupport.h"

#include "platform/vrec/VirtualDrive.h"
#include "tests/support/TestEnvironment.h"

namespace enginetest {

void RunToEnd(Recorder& rec, WriteRun& run, Window& w) {
  run.Show();
  run.FirstActivation();
  ASSERT_TRUE(rec.Scheduler().WaitUntil([&] { return w.Closed() || (w.Outcome() && !run.Buffer().Buffering()); }));
  w.CloseWindow();
}

fs::path Export(Recorder& rec, const std::string& name) {
  const fs::path file = fenwix::test::MakeTempDir("disc") / name;
  fenwix::platform::vrec::ExportMedium(rec.Folder(), file.string(), false);
  return file;
}

}  // namespace enginetest
