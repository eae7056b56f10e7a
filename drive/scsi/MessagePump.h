#pragma once
// The drive layer's waits keep the calling thread's events flowing. A program pumps
// Qt events; tests install their own pump (and so can count passes or ask to quit).

#include <functional>

class IMessagePump {
 public:
  virtual ~IMessagePump() = default;
  // Handles the pending events once; false when the program is quitting.
  virtual bool ProcessMessages() = 0;
};

// Pumps QCoreApplication's events when one exists.
class TQtMessagePump final : public IMessagePump {
 public:
  bool ProcessMessages() override;
};

// The process's pump (a TQtMessagePump unless one was installed).
IMessagePump& MessagePump();

class ScopedMessagePump {
 public:
  explicit ScopedMessagePump(IMessagePump& pump);
  ~ScopedMessagePump();
  ScopedMessagePump(const ScopedMessagePump&) = delete;
  ScopedMessagePump& operator=(const ScopedMessagePump&) = delete;

 private:
  IMessagePump* previous_;
};

// The signal sound of a tray that did not open; silent unless a program sets one.
using TBeepHandler = std::function<void(int frequencyHz, int durationMs)>;
void SetBeepHandler(TBeepHandler handler);
void Beep(int frequencyHz, int durationMs);
