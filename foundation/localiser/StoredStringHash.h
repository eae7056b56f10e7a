#pragma once
// The fast lookup of catalogue entries by key: 512 buckets of chains, a new pair at
// the head of its chain, so that among equal keys the most recent entry is found.

#include <QString>
#include <array>
#include <forward_list>
#include <utility>

class TStored_string;

class TStored_StringHash {
 public:
  static constexpr int kBucketCount = 512;

  // (h rotated left by 2) xor u over the UTF-16 code units, mod 512.
  static int BucketOf(const QString& key);

  void Add(const QString& key, TStored_string* entry);
  // Removes the pair of that key that points at entry.
  void Remove(const QString& key, const TStored_string* entry);
  // The most recently added entry of that key (exact comparison), or nullptr.
  TStored_string* ValueOf(const QString& key) const;
  void Clear();

 private:
  std::array<std::forward_list<std::pair<QString, TStored_string*>>, kBucketCount> buckets_;
};
