#include "platform/ipc/SharedUse.h"

#include <sys/file.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

#include "platform/ipc/Deadline.h"
#include "platform/ipc/LockFiles.h"

namespace fenwix::platform {

std::unique_ptr<SharedUse> SharedUse::Join(const QString& name, uint32_t timeoutMs) {
  if (name.isEmpty()) return nullptr;
  UniqueFd fd = OpenLockFile(LockFileName(name) + ".use", true);
  if (!fd.valid()) return nullptr;
  // flock has no time-out: a user holding it alone is polled for.
  using namespace std::chrono_literals;
  const Deadline deadline(timeoutMs);
  std::chrono::steady_clock::duration pause = 1ms;
  while (!Flock(fd.get(), LOCK_SH | LOCK_NB)) {
    if (errno != EWOULDBLOCK || deadline.expired()) return nullptr;
    std::this_thread::sleep_for(deadline.remaining(pause));
    pause = std::min<std::chrono::steady_clock::duration>(pause * 2, 10ms);
  }
  return std::make_unique<SharedUse>(Key{}, name, std::move(fd));
}

std::optional<SharedUse::Alone> SharedUse::TryAlone() {
  if (!shared_) return std::nullopt;
  // Conversions happen under the folder's guard: flock converts by letting go first,
  // and no other user may look while this one briefly holds nothing.
  const LockGuard guard;
  if (!guard.ok()) return std::nullopt;
  if (Flock(fd_.get(), LOCK_EX | LOCK_NB)) return Alone(*this);
  // Others hold it shared only (alone is taken under the guard), so this never waits.
  shared_ = Flock(fd_.get(), LOCK_SH | LOCK_NB);
  return std::nullopt;
}

SharedUse::Alone::~Alone() {
  if (!use_) return;
  const LockGuard guard;
  use_->shared_ = Flock(use_->fd_.get(), LOCK_SH | LOCK_NB);
}

}  // namespace fenwix::platform
