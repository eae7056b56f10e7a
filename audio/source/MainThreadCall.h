#pragma once
// Runs work on the main thread for a worker thread: a blocking queued call on the Qt
// application's thread, or a direct call when there is no application or the caller
// is already on its thread.

#include <functional>

void RunOnMainThread(const std::function<void()>& work);
// The same without waiting; runs nothing when there is no application.
void PostToMainThread(std::function<void()> work);
// Lets queued main-thread work run while the main thread waits.
void PumpMainThread();
