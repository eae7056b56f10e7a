#pragma once
// Shared by the ipc tests: bounded event-loop waits and child-process exit codes.

#include <QEventLoop>
#include <QTimer>
#include <functional>

#include "platform/ipc/Wait.h"

namespace fenwix::platform::test {

// A wait that only a fault runs out: generous for a loaded machine.
constexpr uint32_t kLongWait = 20000;

// Runs the event loop until done() holds or timeoutMs pass; answers done().
inline bool RunEventsUntil(const std::function<bool()>& done, int timeoutMs = 20000) {
  QEventLoop loop;
  QTimer limit;
  limit.setSingleShot(true);
  QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
  QTimer check;  // looks again after every burst of events
  QObject::connect(&check, &QTimer::timeout, &loop, [&] {
    if (done()) loop.quit();
  });
  if (done()) return true;
  limit.start(timeoutMs);
  check.start(5);
  loop.exec();
  return done();
}

// Exit codes of the children that report a wait.
inline int ExitCodeOf(WaitResult r) {
  switch (r) {
    case WaitResult::Signaled: return 0;
    case WaitResult::Timeout: return 1;
    case WaitResult::Abandoned: return 2;
    case WaitResult::Failed: return 3;
  }
  return 4;
}

}  // namespace fenwix::platform::test
