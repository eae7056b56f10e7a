// Handles Qt events, waiting for them, until a condition holds or the time runs out.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <functional>

namespace fenwix::test {

inline bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 30000) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < timeoutMs)
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
  return done();
}

}  // namespace fenwix::test
