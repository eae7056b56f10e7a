#pragma once
// The named objects of one kind that this process has handles of, by lock-file key.
// Handles of one name share one State; the first is opened under the folder-wide guard
// so that no other process creates or ends the object meanwhile. State needs the
// members `std::string key` and `int handles`.

#include <QString>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/ipc/LockFiles.h"

namespace fenwix::platform {

template <class State>
class HandleTable {
 public:
  static HandleTable& Instance() {
    static HandleTable table;
    return table;
  }

  // The state of the object name with one more handle: the one this process has
  // already (found set true when given), else a new one, its key set, that
  // open(const std::shared_ptr<State>&) fills in under the guard. Null when the guard
  // cannot be taken or open fails.
  template <class Open>
  std::shared_ptr<State> Acquire(const QString& name, bool* found, Open&& open) {
    const std::string key = LockFileName(name);
    std::lock_guard l(lock_);
    if (auto it = states_.find(key); it != states_.end()) {
      ++it->second->handles;
      if (found) *found = true;
      return it->second;
    }
    LockGuard guard;
    if (!guard.ok()) return nullptr;
    auto state = std::make_shared<State>();
    state->key = key;
    if (!open(state)) return nullptr;
    state->handles = 1;
    states_.emplace(key, state);
    return state;
  }

  // Gives up one handle of state. The last one leaves the table and last(state) runs
  // still under the table's lock, so that a handle of the name made right after sees
  // the object as the other processes leave it.
  template <class Last>
  void Release(std::shared_ptr<State>& state, Last&& last) {
    std::lock_guard l(lock_);
    if (--state->handles > 0) return;
    states_.erase(state->key);
    last(state);
  }

 private:
  HandleTable() = default;

  std::mutex lock_;
  std::map<std::string, std::shared_ptr<State>> states_;
};

}  // namespace fenwix::platform
