#include "foundation/locale/LocaliseText.h"

#include <mutex>
#include <utility>

namespace {

// The lock covers only the copy of the pointer; lookups run on the copy, so a switch
// never waits for a reader and a reader never sees half a catalogue.
struct CurrentSnapshot {
  std::mutex lock;
  std::shared_ptr<const TLocaliseSnapshot> snapshot;
};

CurrentSnapshot& Current() {
  static CurrentSnapshot current;
  return current;
}

std::shared_ptr<const TLocaliseSnapshot> Load() {
  CurrentSnapshot& current = Current();
  const std::lock_guard<std::mutex> guard(current.lock);
  return current.snapshot;
}

}  // namespace

QString LocaliseText(const QString& text) {
  const std::shared_ptr<const TLocaliseSnapshot> snapshot = Load();
  if (!snapshot) return text;
  const auto it = snapshot->constFind(text);
  return it == snapshot->constEnd() ? text : *it;
}

std::string LocaliseText(std::string_view text) {
  return LocaliseText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))).toStdString();
}

void PublishLocaliseSnapshot(std::shared_ptr<const TLocaliseSnapshot> snapshot) {
  CurrentSnapshot& current = Current();
  std::shared_ptr<const TLocaliseSnapshot> old;
  {
    const std::lock_guard<std::mutex> guard(current.lock);
    old = std::exchange(current.snapshot, std::move(snapshot));
  }
  // The old snapshot is freed here, outside the lock, unless a reader still holds it.
}
