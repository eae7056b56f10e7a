#include "platform/ipc/HiddenWindow.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QSocketNotifier>
#include <map>
#include <mutex>

#include "platform/ipc/BroadcastSocket.h"

namespace fenwix::platform {
namespace {

QEvent::Type MessageEventType() {
  static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

class MessageEvent : public QEvent {
 public:
  MessageEvent(uint32_t msg, WPARAM wParam, LPARAM lParam)
      : QEvent(MessageEventType()), msg(msg), wParam(wParam), lParam(lParam) {}
  const uint32_t msg;
  const WPARAM wParam;
  const LPARAM lParam;
};

// The live windows of the process by handle. A window leaves it first thing when it
// is destroyed, so a post from another thread either is queued before that or fails.
struct Windows {
  std::mutex lock;
  std::map<WindowHandle, HiddenWindow*> byHandle;
  WindowHandle next = 0x10000;  // above HWND_BROADCAST, never reused
};

Windows& TheWindows() {
  static Windows windows;
  return windows;
}

}  // namespace

HiddenWindow::HiddenWindow(Handler handler, QObject* parent) : QObject(parent), handler_(std::move(handler)) {
  Windows& w = TheWindows();
  {
    std::lock_guard l(w.lock);
    handle_ = w.next++;
    w.byHandle.emplace(handle_, this);
  }
  broadcast_ = BroadcastSocket::Open();
  if (broadcast_) {
    notifier_ = std::make_unique<QSocketNotifier>(broadcast_->fd(), QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &HiddenWindow::ReadBroadcasts);
  }
}

HiddenWindow::~HiddenWindow() {
  Windows& w = TheWindows();
  std::lock_guard l(w.lock);
  w.byHandle.erase(handle_);
}

bool HiddenWindow::ReceivesBroadcasts() const { return broadcast_ != nullptr; }

bool HiddenWindow::event(QEvent* e) {
  // PostMessage makes its events under this lock; taking it here lets thread checkers
  // see that the event was complete before it is read (Qt's own queue lock is not
  // visible to them).
  { std::lock_guard l(TheWindows().lock); }
  if (e->type() != MessageEventType()) return QObject::event(e);
  const auto* m = static_cast<const MessageEvent*>(e);
  Deliver(m->msg, m->wParam, m->lParam);
  return true;
}

void HiddenWindow::ReadBroadcasts() {
  const QPointer<HiddenWindow> self(this);
  while (auto m = broadcast_->Read()) {
    // Only a message this process registered can mean anything to its handlers.
    const uint32_t msg = FindWindowMessage(m->name);
    if (msg == 0) continue;
    Deliver(msg, m->wParam, m->lParam);
    if (!self) return;  // the handler destroyed the window
  }
}

void HiddenWindow::Deliver(uint32_t msg, WPARAM wParam, LPARAM lParam) {
  if (!handler_) return;
  // An exception must not unwind through Qt's event loop.
  try {
    handler_(msg, wParam, lParam);
  } catch (...) {
  }
}

bool PostMessage(WindowHandle window, uint32_t msg, WPARAM wParam, LPARAM lParam) {
  if (window == HWND_BROADCAST) {
    const QString name = RegisteredMessageName(msg);
    return !name.isEmpty() && SendBroadcast({name, wParam, lParam});
  }
  Windows& w = TheWindows();
  std::lock_guard l(w.lock);
  const auto it = w.byHandle.find(window);
  if (it == w.byHandle.end()) return false;
  // Qt owns a posted event and frees it after delivery or with its receiver.
  QCoreApplication::postEvent(it->second, std::make_unique<MessageEvent>(msg, wParam, lParam).release());
  return true;
}

}  // namespace fenwix::platform
