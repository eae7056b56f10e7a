#include <QHash>
#include <mutex>

#include "platform/ipc/WindowMessages.h"

namespace fenwix::platform {
namespace {

constexpr uint32_t kFirst = 0xC000;
constexpr uint32_t kCount = 0x4000;
constexpr qsizetype kMaxName = 255;  // the longest atom name

// Registered names compare without regard to case, character by character.
QString Folded(const QString& name) {
  QString out = name;
  for (QChar& c : out) c = c.toUpper();
  return out;
}

// FNV-1a over the UTF-16 units of the folded name: the same number in every process.
uint32_t Hash(const QString& folded) {
  uint32_t h = 2166136261u;
  for (const QChar c : folded) {
    h = (h ^ (c.unicode() & 0xFF)) * 16777619u;
    h = (h ^ (c.unicode() >> 8)) * 16777619u;
  }
  return h;
}

struct MessageTable {
  std::mutex lock;
  QHash<QString, uint32_t> byName;  // folded name -> number
  QHash<uint32_t, QString> names;   // slot -> name as first registered (a process uses few)
  uint32_t used = 0;
};

MessageTable& TheTable() {
  static MessageTable table;
  return table;
}

}  // namespace

uint32_t RegisterWindowMessage(const QString& name) {
  if (name.isEmpty() || name.size() > kMaxName) return 0;
  const QString folded = Folded(name);
  MessageTable& t = TheTable();
  std::lock_guard l(t.lock);
  if (auto it = t.byName.constFind(folded); it != t.byName.constEnd()) return it.value();
  if (t.used == kCount) return 0;
  // Two names of one hash take the next free slot; a broadcast carries the name, so a
  // receiver that probed differently still maps it to its own number.
  uint32_t slot = Hash(folded) % kCount;
  while (t.names.contains(slot)) slot = (slot + 1) % kCount;
  t.names.insert(slot, name);
  ++t.used;
  const uint32_t msg = kFirst + slot;
  t.byName.insert(folded, msg);
  return msg;
}

uint32_t FindWindowMessage(const QString& name) {
  MessageTable& t = TheTable();
  std::lock_guard l(t.lock);
  return t.byName.value(Folded(name), 0);
}

QString RegisteredMessageName(uint32_t msg) {
  if (msg < kFirst || msg >= kFirst + kCount) return {};
  MessageTable& t = TheTable();
  std::lock_guard l(t.lock);
  return t.names.value(msg - kFirst);
}

}  // namespace fenwix::platform
