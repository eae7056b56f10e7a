/*
 * Run queues a pointer to a job on the worker's stack and sleeps until RunPending has marked it
 * done; while the queue is not served, it runs the work itself.
 */
#include "audiosource/source/MainThreadCall.h"

#include <QCoreApplication>
#include <QThread>

void TMainThreadQueue::SetServed(bool served) {
  std::lock_guard lock(FLock);
  FServed = served;
}

void TMainThreadQueue::Run(const std::function<void()>& work) {
  std::unique_lock lock(FLock);
  if (!FServed) {
    lock.unlock();
    work();
    return;
  }
  TJob job{&work};
  FJobs.push_back(&job);
  FDone.wait(lock, [&job] { return job.done; });
}

void TMainThreadQueue::RunPending() {
  std::unique_lock lock(FLock);
  while (!FJobs.empty()) {
    TJob* job = FJobs.front();
    FJobs.pop_front();
    // Unlocked while the work runs, so other workers can queue jobs meanwhile.
    lock.unlock();
    (*job->work)();
    lock.lock();
    job->done = true;
    FDone.notify_all();
  }
}

bool OnApplicationThread() {
  QCoreApplication* app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

void PumpMainThread() {
  if (QCoreApplication::instance()) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
}
