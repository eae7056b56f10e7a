#pragma once
// Window messages as the suite posts them: a message number and two parameters,
// posted to a hidden window of this process (HiddenWindow.h) or broadcast to every
// hidden window of every process of the same user (registered messages only).

#include <QString>
#include <cstdint>

namespace fenwix::platform {

using WPARAM = uintptr_t;
using LPARAM = intptr_t;

// Names a hidden window of this process; 0 is no window.
using WindowHandle = uint64_t;
// Posts to every hidden window of every listening process of this user.
constexpr WindowHandle HWND_BROADCAST = 0xFFFF;

constexpr uint32_t WM_USER = 0x0400;

// The number of a registered message: the same name (compared without regard to
// case) gives the same number, in 0xC000..0xFFFF, and every process computes the
// same number for it. 0 for an empty name.
uint32_t RegisterWindowMessage(const QString& name);
// The number of a name registered in this process (without registering it); 0 when none.
uint32_t FindWindowMessage(const QString& name);
// The name a registered message was registered with in this process; empty when none.
QString RegisteredMessageName(uint32_t msg);

// Queues the message for the window (safe from any thread; handled on the window's
// thread). With HWND_BROADCAST the message must be a registered one; it then reaches
// the hidden windows of all processes of this user, this one included. False when the
// window does not exist (any more) or the broadcast could not be sent.
bool PostMessage(WindowHandle window, uint32_t msg, WPARAM wParam, LPARAM lParam);

}  // namespace fenwix::platform
