#include "platform/ipc/NamedMutex.h"

#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/ipc/Deadline.h"
#include "platform/ipc/HandleTable.h"
#include "platform/ipc/LockFiles.h"

namespace fenwix::platform {

// Byte 0 of the ownership file is '1' while some thread owns the mutex and '0' after
// a proper release, so the next owner learns that a holder died with it.
struct NamedMutex::State {
  std::string key;
  UniqueFd own;       // flock held by the process while one of its threads owns the mutex
  UniqueFd presence;  // shared flock held while the process has a handle
  UniqueFd place;     // flock held beside own, when the mutex has a place
  int handles = 0;    // guarded by the table's lock

  std::mutex lock;
  std::condition_variable changed;
  std::thread::id owner;
  uint32_t count = 0;
  bool busy = false;  // a thread of this process is trying for the file lock
};

namespace {

using MutexState = NamedMutex::State;
using MutexTable = HandleTable<MutexState>;

bool MarkOwned(int fd, bool owned) { return ::pwrite(fd, owned ? "1" : "0", 1, 0) == 1; }

// The process-wide locks of the mutex: both or neither (errno tells why not).
bool TryLockFiles(MutexState& s) {
  if (!Flock(s.own.get(), LOCK_EX | LOCK_NB)) return false;
  if (!s.place.valid() || Flock(s.place.get(), LOCK_EX | LOCK_NB)) return true;
  const int err = errno;
  Flock(s.own.get(), LOCK_UN);
  errno = err;
  return false;
}

void UnlockFiles(MutexState& s) {
  if (s.place.valid()) Flock(s.place.get(), LOCK_UN);
  Flock(s.own.get(), LOCK_UN);
}

// The mutexes the current thread owns; a thread that ends owning one abandons it.
class ThreadOwned {
 public:
  void Add(const std::shared_ptr<MutexState>& s) { states_.push_back(s); }
  void Remove(const MutexState* s) {
    std::erase_if(states_, [s](const std::weak_ptr<MutexState>& w) {
      auto p = w.lock();
      return !p || p.get() == s;
    });
  }
  ~ThreadOwned() {
    const auto me = std::this_thread::get_id();
    for (auto& w : states_) {
      auto s = w.lock();
      if (!s) continue;
      std::lock_guard l(s->lock);
      if (s->owner != me) continue;
      // The mark stays '1': the next owner, here or elsewhere, gets Abandoned.
      s->owner = {};
      s->count = 0;
      UnlockFiles(*s);
      s->changed.notify_all();
    }
  }

 private:
  std::vector<std::weak_ptr<MutexState>> states_;
};

thread_local ThreadOwned tOwned;

// Takes the process-wide file locks; another process's holder is polled for, as flock
// has no time-out.
WaitResult TakeFileLock(MutexState& s, const Deadline& deadline) {
  using namespace std::chrono_literals;
  const int fd = s.own.get();
  std::chrono::steady_clock::duration pause = 1ms;
  while (!TryLockFiles(s)) {
    if (errno != EWOULDBLOCK) return WaitResult::Failed;
    if (deadline.expired()) return WaitResult::Timeout;
    std::this_thread::sleep_for(deadline.remaining(pause));
    pause = std::min<std::chrono::steady_clock::duration>(pause * 2, 10ms);
  }
  char mark = '0';
  const bool abandoned = ::pread(fd, &mark, 1, 0) == 1 && mark == '1';
  if (!MarkOwned(fd, true)) {
    UnlockFiles(s);
    return WaitResult::Failed;
  }
  return abandoned ? WaitResult::Abandoned : WaitResult::Signaled;
}

}  // namespace

NamedMutex::NamedMutex(Key, QString name, std::shared_ptr<MutexState> state)
    : name_(std::move(name)), state_(std::move(state)) {}

std::unique_ptr<NamedMutex> NamedMutex::Create(const QString& name, bool initialOwner, bool* alreadyExists) {
  return CreateWith(name, initialOwner, alreadyExists, UniqueFd());
}

std::unique_ptr<NamedMutex> NamedMutex::Create(const QString& name, UniqueFd place) {
  if (!place.valid()) return nullptr;
  return CreateWith(name, false, nullptr, std::move(place));
}

std::unique_ptr<NamedMutex> NamedMutex::CreateWith(const QString& name, bool initialOwner, bool* alreadyExists,
                                                   UniqueFd place) {
  if (name.isEmpty()) return nullptr;
  auto state = MutexTable::Instance().Acquire(name, alreadyExists, [&](const std::shared_ptr<MutexState>& s) {
    s->place = std::move(place);
    s->own = OpenLockFile(s->key + ".mutex", true);
    if (!s->own.valid()) return false;
    const Presence presence = CreatePresence(s->key + ".mutex.ref", s->presence);
    if (presence == Presence::Failed) return false;
    if (presence == Presence::Created) {
      // A new mutex: whatever an earlier, now gone, holder left is forgotten.
      if (!MarkOwned(s->own.get(), false)) return false;
      if (initialOwner && TryLockFiles(*s) && MarkOwned(s->own.get(), true)) {
        s->owner = std::this_thread::get_id();
        s->count = 1;
        tOwned.Add(s);
      }
    }
    if (alreadyExists) *alreadyExists = presence == Presence::Existing;
    return true;
  });
  return state ? std::make_unique<NamedMutex>(Key{}, name, std::move(state)) : nullptr;
}

std::unique_ptr<NamedMutex> NamedMutex::Open(const QString& name) {
  if (name.isEmpty()) return nullptr;
  auto state = MutexTable::Instance().Acquire(name, nullptr, [&](const std::shared_ptr<MutexState>& s) {
    s->presence = OpenPresence(s->key + ".mutex.ref");
    if (!s->presence.valid()) return false;
    s->own = OpenLockFile(s->key + ".mutex", true);
    return s->own.valid();
  });
  return state ? std::make_unique<NamedMutex>(Key{}, name, std::move(state)) : nullptr;
}

NamedMutex::~NamedMutex() {
  MutexTable::Instance().Release(state_, [](std::shared_ptr<MutexState>& s) {
    std::lock_guard l(s->lock);
    // The last handle of the process: what its threads owned is released.
    if (s->count > 0) MarkOwned(s->own.get(), false);
    s->owner = {};
    s->count = 0;
    s->own.reset();
    s->place.reset();
    s->presence.reset();
  });
}

WaitResult NamedMutex::Wait(uint32_t timeoutMs) {
  MutexState& st = *state_;
  const auto me = std::this_thread::get_id();
  const Deadline deadline(timeoutMs);
  std::unique_lock l(st.lock);
  if (st.owner == me) {
    if (st.count == UINT32_MAX) return WaitResult::Failed;
    ++st.count;
    return WaitResult::Signaled;
  }
  const auto free = [&st] { return st.owner == std::thread::id{} && !st.busy; };
  if (deadline.infinite()) {
    st.changed.wait(l, free);
  } else if (!st.changed.wait_until(l, deadline.at(), free)) {
    return WaitResult::Timeout;
  }
  st.busy = true;
  l.unlock();
  const WaitResult r = TakeFileLock(st, deadline);
  l.lock();
  st.busy = false;
  if (WaitSucceeded(r)) {
    st.owner = me;
    st.count = 1;
    tOwned.Add(state_);
  }
  st.changed.notify_all();
  return r;
}

bool NamedMutex::Release() {
  MutexState& st = *state_;
  std::lock_guard l(st.lock);
  if (st.owner != std::this_thread::get_id() || st.count == 0) return false;
  if (--st.count > 0) return true;
  MarkOwned(st.own.get(), false);
  UnlockFiles(st);
  st.owner = {};
  tOwned.Remove(&st);
  st.changed.notify_all();
  return true;
}

}  // namespace fenwix::platform
