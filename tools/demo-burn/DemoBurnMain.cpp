// fenwix-demo-burn: writes a folder into an ISO image file, or onto the blank disc in a
// real or virtual recorder, with the suite's image builder and write engine.

#include <QCoreApplication>
#include <cstdio>
#include <exception>

#include "platform/base/QelError.h"
#include "tools/demo-burn/Commands.h"
#include "tools/demo-burn/DemoOptions.h"

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // progress and errors keep their order in a log
  QCoreApplication app(argc, argv);
  TDemoOptions options;
  try {
    options = ParseDemoOptions(app.arguments().mid(1));
  } catch (const EQelBadInput& e) {
    std::fprintf(stderr, "fenwix-demo-burn: %s\n%s%s", e.what(), kDemoUsage, kFileSystemUsage);
    return 2;
  }
  try {
    return options.Command == TDemoOptions::TCommand::Iso ? RunIso(options) : RunWrite(options);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "fenwix-demo-burn: error: %s\n", e.what());
    return 1;
  }
}
