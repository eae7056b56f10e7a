#include "apps/engine/core/tests/WriteRunSupport.h"

#include <cstdlib>

#include "platform/vrec/VirtualDrive.h"
#include "tests/support/TestEnvironment.h"

namespace enginetest {

int Shell(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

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
