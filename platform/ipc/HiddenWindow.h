#pragma once
// A hidden window: a QObject on the thread that creates it (in practice the main
// thread) that receives messages posted to its handle from any thread as queued
// events, and broadcasts of registered messages from other processes (and this one)
// through a socket watched on its thread, and hands each to its handler there.

#include <QObject>
#include <functional>
#include <memory>

#include "platform/ipc/WindowMessages.h"

class QSocketNotifier;

namespace fenwix::platform {

class BroadcastSocket;

class HiddenWindow : public QObject {
  Q_OBJECT
 public:
  // The handler runs on the window's thread; an exception it throws is swallowed, as
  // a window procedure's would be.
  using Handler = std::function<void(uint32_t msg, WPARAM wParam, LPARAM lParam)>;

  explicit HiddenWindow(Handler handler, QObject* parent = nullptr);
  ~HiddenWindow() override;

  // The handle to post to (PostMessage in WindowMessages.h); never reused.
  WindowHandle handle() const { return handle_; }
  // Whether broadcasts reach this window (false when the runtime folder was unusable).
  bool ReceivesBroadcasts() const;

 protected:
  bool event(QEvent* e) override;

 private:
  void ReadBroadcasts();
  void Deliver(uint32_t msg, WPARAM wParam, LPARAM lParam);

  Handler handler_;
  WindowHandle handle_ = 0;
  std::unique_ptr<BroadcastSocket> broadcast_;
  std::unique_ptr<QSocketNotifier> notifier_;  // declared last: stops watching before the socket closes
};

}  // namespace fenwix::platform
