/*
 * Gives long operations their Qt timers, an event-pumping wait and a way to run calls on the main
 * thread. LongOpScheduler() hands out the installed scheduler, or the Qt one while none is
 * installed. Post queues to the application object when there is one; otherwise the call waits in
 * a locked queue that WaitUntil empties between its looks at done().
 */
#include "drive/write/LongOpScheduler.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QTimer>
#include <atomic>
#include <deque>
#include <mutex>

namespace {

class TQtLongOpTimer final : public ILongOpTimer {
 public:
  void Start(int intervalMs, std::function<void()> tick) override {
    // Dropping the old connection first keeps a restarted timer from running both the earlier tick
    // and the new one.
    timer_.disconnect();
    QObject::connect(&timer_, &QTimer::timeout, std::move(tick));
    timer_.start(intervalMs);
  }
  void Stop() override {
    timer_.stop();
    timer_.disconnect();
  }
  bool Active() const override { return timer_.isActive(); }

 private:
  QTimer timer_;
};

TQtLongOpScheduler& QtScheduler() {
  static TQtLongOpScheduler scheduler;
  return scheduler;
}

std::atomic<ILongOpScheduler*> g_scheduler{nullptr};

// Calls posted while no application object exists; run by the next wait.
std::mutex g_pendingLock;
std::deque<std::function<void()>> g_pending;

void RunPending() {
  // Swapped out under the lock but run outside it, so that a call may itself Post without
  // deadlocking.
  std::deque<std::function<void()>> calls;
  {
    std::lock_guard guard(g_pendingLock);
    calls.swap(g_pending);
  }
  for (auto& c : calls) c();
}

}  // namespace

std::unique_ptr<ILongOpTimer> TQtLongOpScheduler::CreateTimer() { return std::make_unique<TQtLongOpTimer>(); }

bool TQtLongOpScheduler::WaitUntil(const std::function<bool()>& done) {
  QEventLoop loop;
  QTimer round;  // wakes the loop at least every 10 s
  round.start(10000);
  while (!done()) {
    if (QCoreApplication::closingDown()) return false;
    RunPending();
    // The calls just run may have met the condition; without this second test the wait below could
    // block until the next round.
    if (done()) break;
    if (!QCoreApplication::instance()) return false;  // no event loop to wait on
    loop.processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents);
  }
  return true;
}

void TQtLongOpScheduler::Post(std::function<void()> call) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) {
    std::lock_guard guard(g_pendingLock);
    g_pending.push_back(std::move(call));
    return;
  }
  QMetaObject::invokeMethod(app, std::move(call), Qt::QueuedConnection);
}

ILongOpScheduler& LongOpScheduler() {
  ILongOpScheduler* s = g_scheduler.load();
  return s ? *s : QtScheduler();
}

ScopedLongOpScheduler::ScopedLongOpScheduler(ILongOpScheduler& scheduler)
    : previous_(g_scheduler.exchange(&scheduler)) {}

ScopedLongOpScheduler::~ScopedLongOpScheduler() { g_scheduler.store(previous_); }
