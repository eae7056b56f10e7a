/*
 * Runs a procedure as one task or as numbered slices, and lets other threads wait for the end. A
 * task's state, error and name change under its lock, and a change of state wakes the waiters. The
 * sliced task has no state of its own to wait on: waiting, errors and abandoning all go through
 * its slices.
 */
#include "foundation/tasks/Task.h"

#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

Clock::time_point Deadline(uint32_t TimeOutMs) {
  return TimeOutMs == INFINITE ? Clock::time_point::max() : Clock::now() + std::chrono::milliseconds(TimeOutMs);
}

}  // namespace

TBaseTask::TBaseTask(int id, int count, TTaskProcRec proc) : Fid(id), FCount(count), FProc(std::move(proc)) {}

QString TBaseTask::getname() {
  std::lock_guard lock(FLock);
  return Fname;
}

void TBaseTask::setname(const QString& aname) {
  std::lock_guard lock(FLock);
  Fname = aname;
}

TWaitResult TBaseTask::waitfor(uint32_t TimeOutMs) {
  std::unique_lock lock(FLock);
  const auto pending = [this] { return FState == TState::Pending; };
  if (TimeOutMs == INFINITE)
    FCompleted.wait(lock, [&] { return !pending(); });
  else
    FCompleted.wait_for(lock, std::chrono::milliseconds(TimeOutMs), [&] { return !pending(); });
  switch (FState) {
    case TState::Done: return TWaitResult::wrSignaled;
    case TState::Abandoned: return TWaitResult::wrAbandoned;
    case TState::Pending: break;
  }
  return TWaitResult::wrTimeout;
}

// An exception is kept for geterror instead of leaving execute. It is stored together with the
// Done state, so whoever sees wrSignaled can also read the error.
void TBaseTask::execute() {
  std::exception_ptr error;
  try {
    if (FProc) FProc(*this, Fid, FCount);
  } catch (...) {
    error = std::current_exception();
  }
  {
    std::lock_guard lock(FLock);
    FError = error;
    FState = TState::Done;
  }
  FCompleted.notify_all();
}

std::exception_ptr TBaseTask::geterror() {
  std::lock_guard lock(FLock);
  return FError;
}

void TBaseTask::abandon() {
  {
    std::lock_guard lock(FLock);
    // A finished task stays Done, so its result is not taken back.
    if (FState != TState::Pending) return;
    FState = TState::Abandoned;
  }
  FCompleted.notify_all();
}

// A count of 0 or less makes no slices, and waitfor then answers wrSignaled at once.
TSlicedTask::TSlicedTask(int nb_split, const TTaskProcRec& proc) {
  for (int i = 0; i < nb_split; ++i) FSubTasks.push_back(std::make_shared<TBaseTask>(i, nb_split, proc));
}

QString TSlicedTask::getname() {
  std::lock_guard lock(FLock);
  return Fname;
}

void TSlicedTask::setname(const QString& aname) {
  std::lock_guard lock(FLock);
  Fname = aname;
}

TWaitResult TSlicedTask::waitfor(uint32_t TimeOutMs) {
  // One deadline serves all slices: of 100 ms, a first slice that takes 30 leaves 70 for the next.
  const auto deadline = Deadline(TimeOutMs);
  TWaitResult result = TWaitResult::wrSignaled;
  for (const auto& slice : FSubTasks) {
    uint32_t left = INFINITE;
    if (TimeOutMs != INFINITE) {
      const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      // Past the deadline the difference is negative and would turn into a huge unsigned wait; 0
      // only asks for the state.
      left = static_cast<uint32_t>(std::max<int64_t>(ms, 0));
    }
    const TWaitResult one = slice->waitfor(left);
    if (one == TWaitResult::wrTimeout) return one;
    // An abandoned slice is remembered, but the wait goes on for the rest.
    if (one != TWaitResult::wrSignaled) result = one;
  }
  return result;
}

void TSlicedTask::execute() {
  for (const auto& slice : FSubTasks) slice->execute();
}

std::exception_ptr TSlicedTask::geterror() {
  // The error returned is the first in slice order, not in time.
  for (const auto& slice : FSubTasks)
    if (auto error = slice->geterror()) return error;
  return nullptr;
}

void TSlicedTask::abandon() {
  for (const auto& slice : FSubTasks) slice->abandon();
}
