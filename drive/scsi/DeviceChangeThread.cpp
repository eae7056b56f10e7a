#include "drive/scsi/DeviceChangeThread.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

struct TDeviceChangeThread::State {
  std::mutex lock;
  std::condition_variable wake;
  bool install = true;  // cleared to end the thread
  bool ended = false;
};

void TDeviceChangeThread::Run(std::shared_ptr<State> state, fenwix::platform::WindowHandle window,
                              const TLetterSource& letters, std::string known, int pollMs) {
  std::unique_lock guard(state->lock);
  while (state->install) {
    if (state->wake.wait_for(guard, std::chrono::milliseconds(pollMs), [&] { return !state->install; })) break;
    guard.unlock();
    std::string now = letters();
    if (now != known) {
      known = std::move(now);
      fenwix::platform::PostMessage(window, kDeviceChangeMessage, 0, 0);
    }
    guard.lock();
  }
  state->ended = true;
  state->wake.notify_all();
}

TDeviceChangeThread::TDeviceChangeThread(fenwix::platform::WindowHandle window, TLetterSource letters, int pollMs)
    : state_(std::make_shared<State>()) {
  // Taken here, so a change right after installing is not missed.
  std::string known = letters();
  thread_ = std::thread(Run, state_, window, std::move(letters), std::move(known), pollMs);
}

TDeviceChangeThread::~TDeviceChangeThread() { Stop(); }

bool TDeviceChangeThread::Stop() {
  if (!thread_.joinable()) return true;
  bool ended;
  {
    std::unique_lock guard(state_->lock);
    state_->install = false;
    state_->wake.notify_all();
    ended = state_->wake.wait_for(guard, std::chrono::seconds(10), [&] { return state_->ended; });
  }
  // A scan still running uses the list's letter source: the list may only go once the
  // thread has ended, however long that scan takes.
  thread_.join();
  return ended;
}
