#include "apps/manager/queues/GenericThread.h"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Best effort: raising a thread above normal needs a privilege that the programs do
// not have, so only lowering takes effect for an ordinary user.
void ApplyPriority(TThreadPriority priority) {
  int nice = 0;
  switch (priority) {
    case tpLowest: nice = 10; break;
    case tpNormal: return;
    case tpHigher: nice = -5; break;
  }
  setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), nice);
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
