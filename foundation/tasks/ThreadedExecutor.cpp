#include "foundation/tasks/ThreadedExecutor.h"

#include <pthread.h>
#include <sched.h>

TThreadedExecutor::TThreadedExecutor(TTaskQueue& queue, std::size_t index, std::optional<int> processor)
    : FQueue(queue), FIndex(index), FThread([this, processor] { Run(processor); }) {}

TThreadedExecutor::~TThreadedExecutor() { FThread.join(); }

void TThreadedExecutor::Run(std::optional<int> processor) {
  if (processor) {
    cpu_set_t mask;
    CPU_ZERO(&mask);
    CPU_SET(*processor, &mask);
    pthread_setaffinity_np(pthread_self(), sizeof mask, &mask);
  }
  while (const auto task = FQueue.Next(FIndex)) task->execute();
}
