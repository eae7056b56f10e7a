/*
 * Keeps a process-wide list of filter classes behind one mutex: registration appends to it, and
 * the lookups search it by name.
 */
#include "audio/core/AudioFilterFactory.h"

#include <mutex>
#include <vector>

namespace {

struct TFactoryState {
  std::mutex lock;
  std::vector<TAudioFilterClass> classes;
};

// Built on first use, so a registration in another file's static initialiser finds it ready.
TFactoryState& State() {
  static TFactoryState state;
  return state;
}

// The pointer holds only while the lock is held, since a later push_back may move the entries.
const TAudioFilterClass* Find(const std::vector<TAudioFilterClass>& classes, const QString& name) {
  for (const auto& c : classes)
    if (c.class_name.size() == name.size() && c.class_name.compare(name, Qt::CaseInsensitive) == 0) return &c;
  return nullptr;
}

}  // namespace

TAudioFilterFactory& AudioFilterFactory() {
  static TAudioFilterFactory factory;
  return factory;
}

bool TAudioFilterFactory::have_filter(const QString& name) const {
  std::lock_guard guard(State().lock);
  return Find(State().classes, name) != nullptr;
}

std::unique_ptr<TAudioFilterBase> TAudioFilterFactory::GetFilter(const QString& name) const {
  decltype(TAudioFilterClass::create) create = nullptr;
  {
    std::lock_guard guard(State().lock);
    if (const TAudioFilterClass* c = Find(State().classes, name)) create = c->create;
  }
  // The constructor runs unlocked, so a filter may call the factory without deadlocking on the
  // mutex.
  return create ? create() : nullptr;
}

std::optional<TAudioFilterClass> TAudioFilterFactory::GetFilterclass(const QString& name) const {
  std::lock_guard guard(State().lock);
  if (const TAudioFilterClass* c = Find(State().classes, name)) return *c;
  return std::nullopt;
}

bool TAudioFilterFactory::RegisterAudioFilter(const TAudioFilterClass& filterClass) {
  std::lock_guard guard(State().lock);
  if (!Find(State().classes, filterClass.class_name)) State().classes.push_back(filterClass);
  return true;
}
