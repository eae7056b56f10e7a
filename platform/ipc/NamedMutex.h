#pragma once
// Named mutexes shared by the processes of one user, with Windows semantics:
// - Create opens the mutex of that name or creates it, and tells which;
// - a mutex is owned by one thread; the owner may take it again and must release it
//   as often; another thread of the same process waits as one of another process does;
// - Release by a thread that does not own it fails;
// - when the owner ends (its process dies or its thread ends) without releasing, the
//   next waiter gets it with WaitResult::Abandoned;
// - closing the last handle of a process releases what its threads owned.
// Each object is one handle; handles of the same name in one process share the one
// mutex. Across processes the mutex is an flock on a lock file in the runtime folder,
// which only the user's own processes with the same runtime folder share; a mutex
// with a place is held by an flock on that file too, which every user sees.

#include <QString>
#include <cstdint>
#include <memory>

#include "platform/ipc/UniqueFd.h"
#include "platform/ipc/Wait.h"

namespace fenwix::platform {

class NamedMutex {
 public:
  // Opens the mutex of this name or creates it. alreadyExists (when given) tells
  // whether it existed before (the "already exists" answer); an existing mutex is
  // opened whatever initialOwner says, as on Windows. Null on an empty name or when
  // the runtime folder or the lock file cannot be used.
  static std::unique_ptr<NamedMutex> Create(const QString& name, bool initialOwner = false,
                                            bool* alreadyExists = nullptr);
  // The same, also held as an exclusive flock on place: a descriptor of a file that
  // every user of the guarded thing opens (a drive's device node), so that runs of
  // other users or with other runtime folders wait for it too. The mutex keeps the
  // place of its first handle in this process; null without a valid place.
  static std::unique_ptr<NamedMutex> Create(const QString& name, UniqueFd place);
  // Opens an existing mutex; null when no process has one of this name.
  static std::unique_ptr<NamedMutex> Open(const QString& name);

  ~NamedMutex();
  NamedMutex(const NamedMutex&) = delete;
  NamedMutex& operator=(const NamedMutex&) = delete;

  // Takes the mutex for the calling thread, waiting at most timeoutMs (0 tries once,
  // INFINITE waits without limit). Taking it again while owning it counts up.
  WaitResult Wait(uint32_t timeoutMs);
  // Gives up one count of the calling thread's ownership; false when it does not own it.
  bool Release();

  const QString& name() const { return name_; }

  struct State;  // the mutex of one name in this process

 private:
  struct Key {
    explicit Key() = default;
  };
  static std::unique_ptr<NamedMutex> CreateWith(const QString& name, bool initialOwner, bool* alreadyExists,
                                                UniqueFd place);

 public:
  // For Create and Open only (Key is private).
  NamedMutex(Key, QString name, std::shared_ptr<State> state);

 private:
  QString name_;
  std::shared_ptr<State> state_;
};

}  // namespace fenwix::platform
