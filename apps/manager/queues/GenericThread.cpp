#include "apps/manager/queues/GenericThread.h"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>

namespace {

// Best effort, relative to the program's own niceness: a program started nice keeps its
// lowest workers at least as nice. Raising a thread needs a privilege that the programs
// do not have, so only lowering takes effect for an ordinary user.
void ApplyPriority(TThreadPriority priority) {
  int step = 0;
  switch (priority) {
    case tpLowest: step = 10; break;
    case tpNormal: return;
    case tpHigher: step = -5; break;
  }
  const id_t self = static_cast<id_t>(gettid());
  const int nice = std::clamp(getpriority(PRIO_PROCESS, self) + step, -20, 19);
  setpriority(PRIO_PROCESS, self, nice);
}

}  // namespace

TGenericThread::TGenericThread(TGenericThreadQueuer& Queuer, void* Parent, TQueueJobDone OnFinished)
    : FQueuer(Queuer), FParent(Parent), FOnFinished(std::move(OnFinished)), FThread([this] { Execute(); }) {}

TGenericThread::~TGenericThread() {
  if (FThread.joinable()) FThread.join();
}

void TGenericThread::Execute() {
  // The kernel keeps 15 characters of "Manager generic thread".
  pthread_setname_np(pthread_self(), "Manager generic");
  ApplyPriority(FQueuer.Priority());
  try {
    FQueuer.FExecProc(*this);
  } catch (...) {
    // A job reports its outcome through its object; a throw must not end the program.
  }
  FQueuer.WorkerEnded(*this);
}
