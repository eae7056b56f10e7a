#pragma once
// Where long drive operations get their main-thread timers, their message-pumping
// wait and their queued calls to the main thread. Programs use Qt's event loop; tests
// install a scheduler that fires the timers on a virtual clock.

#include <functional>
#include <memory>

class ILongOpTimer {
 public:
  virtual ~ILongOpTimer() = default;
  // Calls tick every intervalMs on the main thread until stopped.
  virtual void Start(int intervalMs, std::function<void()> tick) = 0;
  virtual void Stop() = 0;
  virtual bool Active() const = 0;
};

class ILongOpScheduler {
 public:
  virtual ~ILongOpScheduler() = default;
  virtual std::unique_ptr<ILongOpTimer> CreateTimer() = 0;
  // Keeps the main thread's events (timers and queued calls) flowing until done()
  // holds; false when the wait was abandoned (the program is quitting).
  virtual bool WaitUntil(const std::function<bool()>& done) = 0;
  // Runs call on the main thread, later; safe from any thread.
  virtual void Post(std::function<void()> call) = 0;
};

// Qt timers, a QEventLoop in rounds of at most 10 s, queued calls to the application.
class TQtLongOpScheduler final : public ILongOpScheduler {
 public:
  std::unique_ptr<ILongOpTimer> CreateTimer() override;
  bool WaitUntil(const std::function<bool()>& done) override;
  void Post(std::function<void()> call) override;
};

// The process's scheduler (a TQtLongOpScheduler unless one was installed).
ILongOpScheduler& LongOpScheduler();

class ScopedLongOpScheduler {
 public:
  explicit ScopedLongOpScheduler(ILongOpScheduler& scheduler);
  ~ScopedLongOpScheduler();
  ScopedLongOpScheduler(const ScopedLongOpScheduler&) = delete;
  ScopedLongOpScheduler& operator=(const ScopedLongOpScheduler&) = delete;

 private:
  ILongOpScheduler* previous_;
};
