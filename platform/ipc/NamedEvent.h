#pragma once
// Events with Windows semantics: manual-reset (stays signalled until Reset) or
// auto-reset (one successful wait resets it). A named event is shared by the
// processes of one user through a small state file in the runtime folder; an event
// with an empty name is local to the process. Each object is one handle; handles of
// the same name share the one event, which lives while any process holds a handle
// (a new one starts in its initial state).

#include <QString>
#include <cstdint>
#include <memory>

#include "platform/ipc/Wait.h"

namespace fenwix::platform {

class NamedEvent {
 public:
  // Opens the event of this name or creates it; alreadyExists (when given) tells
  // whether it existed, in which case manualReset and initialState are ignored as on
  // Windows. An empty name makes a process-local event. Null when the runtime folder
  // or the state file cannot be used.
  static std::unique_ptr<NamedEvent> Create(const QString& name, bool manualReset, bool initialState,
                                            bool* alreadyExists = nullptr);
  // Opens an existing named event; null when no process has one of this name.
  static std::unique_ptr<NamedEvent> Open(const QString& name);

  ~NamedEvent();
  NamedEvent(const NamedEvent&) = delete;
  NamedEvent& operator=(const NamedEvent&) = delete;

  bool Set();
  bool Reset();
  // Waits until the event is signalled, at most timeoutMs (0 tries once, INFINITE
  // waits without limit). An auto-reset event is reset by the wait that succeeds.
  WaitResult Wait(uint32_t timeoutMs);

  const QString& name() const { return name_; }

  struct State;

 private:
  struct Key {
    explicit Key() = default;
  };

 public:
  // For Create and Open only (Key is private).
  NamedEvent(Key, QString name, std::shared_ptr<State> state);

 private:
  QString name_;
  std::shared_ptr<State> state_;
};

}  // namespace fenwix::platform
