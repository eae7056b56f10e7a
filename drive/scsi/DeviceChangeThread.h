#pragma once
// The "Device Change Thread" of a drive list: it polls the optical drive letters and,
// when they differ from the ones it saw last, posts message 1159 to the list's hidden
// window, so every change of the list happens on the window's thread.

#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "platform/ipc/WindowMessages.h"

class TDeviceChangeThread {
 public:
  using TLetterSource = std::function<std::string()>;
  // Message 1159: the drive list rescans.
  static constexpr uint32_t kDeviceChangeMessage = fenwix::platform::WM_USER + 135;

  // Remembers the letters and starts the thread.
  TDeviceChangeThread(fenwix::platform::WindowHandle window, TLetterSource letters, int pollMs = 5000);
  ~TDeviceChangeThread();
  TDeviceChangeThread(const TDeviceChangeThread&) = delete;
  TDeviceChangeThread& operator=(const TDeviceChangeThread&) = delete;

  // Tells the thread to end, wakes it and waits for it to end; true when it ended
  // within 10 s.
  bool Stop();

 private:
  struct State;
  static void Run(std::shared_ptr<State> state, fenwix::platform::WindowHandle window, const TLetterSource& letters,
                  std::string known, int pollMs);

  std::shared_ptr<State> state_;
  std::thread thread_;
};
