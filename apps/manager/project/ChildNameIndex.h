#pragma once
// A folder's children by name, compared without regard to case: a look-up costs the
// same in a folder of ten entries and of three hundred thousand. Entries of one name
// (names differing in case only) stay in the order they were added, which is their
// order in the folder's lists.

#include <QHashFunctions>
#include <QString>
#include <cstddef>
#include <unordered_map>
#include <vector>

class TManagerBaseEntry;

class TChildNameIndex {
 public:
  void Add(const QString& name, TManagerBaseEntry* entry);
  void Remove(const QString& name, const TManagerBaseEntry* entry);
  void Clear() { FByName.clear(); }
  // The first entry of that name; null when there is none.
  TManagerBaseEntry* First(const QString& name) const;
  // Whether an entry other than self carries that name.
  bool HasOther(const QString& name, const TManagerBaseEntry* self) const;

 private:
  struct THash {
    std::size_t operator()(const QString& s) const noexcept { return qHash(s); }
  };
  std::unordered_map<QString, std::vector<TManagerBaseEntry*>, THash> FByName;  // case-folded name
};
