#pragma once
// The ring buffer's poster in the program: a posted call runs on the thread of the
// context object (the main window's), from Qt's event loop. Calls still queued when
// the context goes are dropped with it.

#include <QMetaObject>
#include <QObject>

#include "apps/engine/buffer/BufferPoster.h"

class TMainThreadPoster : public IBufferPoster {
 public:
  explicit TMainThreadPoster(QObject& context) : FContext(context) {}
  void PostToOwner(std::function<void()> call) override {
    QMetaObject::invokeMethod(&FContext, std::move(call), Qt::QueuedConnection);
  }

 private:
  QObject& FContext;
};
