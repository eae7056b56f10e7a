#include "apps/manager/project/ChildNameIndex.h"

#include <algorithm>

// Case folding gives one key to the names that compare equal without regard to case.
void TChildNameIndex::Add(const QString& name, TManagerBaseEntry* entry) {
  FByName[name.toCaseFolded()].push_back(entry);
}

void TChildNameIndex::Remove(const QString& name, const TManagerBaseEntry* entry) {
  const auto it = FByName.find(name.toCaseFolded());
  if (it == FByName.end()) return;
  auto& entries = it->second;
  const auto at = std::find(entries.begin(), entries.end(), entry);
  if (at != entries.end()) entries.erase(at);
  if (entries.empty()) FByName.erase(it);
}

TManagerBaseEntry* TChildNameIndex::First(const QString& name) const {
  const auto it = FByName.find(name.toCaseFolded());
  return it == FByName.end() ? nullptr : it->second.front();
}

bool TChildNameIndex::HasOther(const QString& name, const TManagerBaseEntry* self) const {
  const auto it = FByName.find(name.toCaseFolded());
  if (it == FByName.end()) return false;
  return std::any_of(it->second.begin(), it->second.end(), [self](const TManagerBaseEntry* e) { return e != self; });
}
