#include "drive/scsi/MessagePump.h"

#include <QCoreApplication>

#include <atomic>
#include <mutex>

namespace {

TQtMessagePump& DefaultPump() {
  static TQtMessagePump pump;
  return pump;
}

std::atomic<IMessagePump*> gPump{nullptr};

std::mutex& BeepLock() {
  static std::mutex lock;
  return lock;
}

TBeepHandler& BeepHandler() {
  static TBeepHandler handler;
  return handler;
}

}  // namespace

bool TQtMessagePump::ProcessMessages() {
  if (QCoreApplication::instance() == nullptr) return true;
  if (QCoreApplication::closingDown()) return false;
  QCoreApplication::processEvents();
  return !QCoreApplication::closingDown();
}

IMessagePump& MessagePump() {
  IMessagePump* pump = gPump.load();
  return pump != nullptr ? *pump : DefaultPump();
}

ScopedMessagePump::ScopedMessagePump(IMessagePump& pump) : previous_(gPump.exchange(&pump)) {}
ScopedMessagePump::~ScopedMessagePump() { gPump.store(previous_); }

void SetBeepHandler(TBeepHandler handler) {
  std::lock_guard guard(BeepLock());
  BeepHandler() = std::move(handler);
}

void Beep(int frequencyHz, int durationMs) {
  TBeepHandler handler;
  {
    std::lock_guard guard(BeepLock());
    handler = BeepHandler();
  }
  if (handler) handler(frequencyHz, durationMs);
}
