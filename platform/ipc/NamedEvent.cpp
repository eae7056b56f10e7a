#include "platform/ipc/NamedEvent.h"

#include <linux/futex.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <ctime>

#include "platform/ipc/Deadline.h"
#include "platform/ipc/HandleTable.h"
#include "platform/ipc/LockFiles.h"

namespace fenwix::platform {

// The event's two words, [0] signalled and [1] manual reset, live in a shared mapping
// of its state file (or in the object itself for a local event); waiters sleep on
// word 0 with a futex, which works across processes on a shared mapping.
struct NamedEvent::State {
  std::string key;  // empty for a local event
  UniqueFd file;    // state file; its shared flock marks the event as present
  void* map = nullptr;
  alignas(4) uint32_t localWords[2] = {0, 0};
  uint32_t* words = localWords;
  int handles = 0;  // guarded by the table's lock

  ~State() {
    if (map) ::munmap(map, kSize);
  }
  static constexpr size_t kSize = 2 * sizeof(uint32_t);
};

namespace {

using EventState = NamedEvent::State;
using EventTable = HandleTable<EventState>;

std::atomic_ref<uint32_t> Signalled(EventState& s) { return std::atomic_ref<uint32_t>(s.words[0]); }
std::atomic_ref<uint32_t> Manual(EventState& s) { return std::atomic_ref<uint32_t>(s.words[1]); }

void FutexWakeAll(uint32_t* word) { ::syscall(SYS_futex, word, FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0); }

// Sleeps while *word is 0, at most `rel` (null: no limit); returns on any change,
// wake-up, signal or time-out, and the caller looks again.
void FutexWait(uint32_t* word, const timespec* rel) { ::syscall(SYS_futex, word, FUTEX_WAIT, 0, rel, nullptr, 0); }

bool MapState(EventState& s) {
  void* m = ::mmap(nullptr, EventState::kSize, PROT_READ | PROT_WRITE, MAP_SHARED, s.file.get(), 0);
  if (m == MAP_FAILED) return false;
  s.map = m;
  s.words = static_cast<uint32_t*>(m);
  return true;
}

bool FileHoldsState(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 && st.st_size >= static_cast<off_t>(EventState::kSize);
}

}  // namespace

NamedEvent::NamedEvent(Key, QString name, std::shared_ptr<EventState> state)
    : name_(std::move(name)), state_(std::move(state)) {}

std::unique_ptr<NamedEvent> NamedEvent::Create(const QString& name, bool manualReset, bool initialState,
                                               bool* alreadyExists) {
  if (alreadyExists) *alreadyExists = false;
  if (name.isEmpty()) {
    auto state = std::make_shared<EventState>();
    state->localWords[0] = initialState ? 1 : 0;
    state->localWords[1] = manualReset ? 1 : 0;
    state->handles = 1;
    return std::make_unique<NamedEvent>(Key{}, name, std::move(state));
  }
  auto state = EventTable::Instance().Acquire(name, alreadyExists, [&](const std::shared_ptr<EventState>& s) {
    const Presence presence = CreatePresence(s->key + ".event", s->file);
    if (presence == Presence::Failed) return false;
    if (presence == Presence::Created) {
      // A new event: start from zeroed words, whatever a former one left.
      if (::ftruncate(s->file.get(), 0) != 0 || ::ftruncate(s->file.get(), EventState::kSize) != 0) return false;
    } else if (!FileHoldsState(s->file.get())) {
      return false;
    }
    if (!MapState(*s)) return false;
    if (presence == Presence::Created) {
      Manual(*s).store(manualReset ? 1 : 0);
      Signalled(*s).store(initialState ? 1 : 0);
    }
    if (alreadyExists) *alreadyExists = presence == Presence::Existing;
    return true;
  });
  return state ? std::make_unique<NamedEvent>(Key{}, name, std::move(state)) : nullptr;
}

std::unique_ptr<NamedEvent> NamedEvent::Open(const QString& name) {
  if (name.isEmpty()) return nullptr;
  auto state = EventTable::Instance().Acquire(name, nullptr, [&](const std::shared_ptr<EventState>& s) {
    s->file = OpenPresence(s->key + ".event");
    return s->file.valid() && FileHoldsState(s->file.get()) && MapState(*s);
  });
  return state ? std::make_unique<NamedEvent>(Key{}, name, std::move(state)) : nullptr;
}

NamedEvent::~NamedEvent() {
  if (state_->key.empty()) return;
  // The last handle's state is unmapped and unlocked under the table's lock.
  EventTable::Instance().Release(state_, [](std::shared_ptr<EventState>& s) { s.reset(); });
}

bool NamedEvent::Set() {
  Signalled(*state_).store(1);
  FutexWakeAll(state_->words);
  return true;
}

bool NamedEvent::Reset() {
  Signalled(*state_).store(0);
  return true;
}

WaitResult NamedEvent::Wait(uint32_t timeoutMs) {
  using namespace std::chrono;
  const Deadline deadline(timeoutMs);
  auto signalled = Signalled(*state_);
  const bool manual = Manual(*state_).load() != 0;
  for (;;) {
    uint32_t v = signalled.load();
    if (v != 0) {
      if (manual || signalled.compare_exchange_strong(v, 0)) return WaitResult::Signaled;
      continue;
    }
    if (deadline.expired()) return WaitResult::Timeout;
    if (deadline.infinite()) {
      FutexWait(state_->words, nullptr);
    } else {
      const auto left = duration_cast<nanoseconds>(deadline.remaining(hours(1))).count();
      const timespec rel{static_cast<time_t>(left / 1'000'000'000), static_cast<long>(left % 1'000'000'000)};
      FutexWait(state_->words, &rel);
    }
  }
}

}  // namespace fenwix::platform
