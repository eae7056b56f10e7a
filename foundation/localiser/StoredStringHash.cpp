/*
 * Maps catalogue keys to entries it does not own; different keys may share a bucket, so a lookup
 * still compares the whole key.
 */
#include "foundation/localiser/StoredStringHash.h"

#include <bit>
#include <cstdint>

int TStored_StringHash::BucketOf(const QString& key) {
  uint32_t h = 0;
  for (const QChar ch : key) h = std::rotl(h, 2) ^ ch.unicode();
  return static_cast<int>(h % kBucketCount);
}

void TStored_StringHash::Add(const QString& key, TStored_string* entry) {
  buckets_[BucketOf(key)].emplace_front(key, entry);
}

void TStored_StringHash::Remove(const QString& key, const TStored_string* entry) {
  auto& chain = buckets_[BucketOf(key)];
  auto before = chain.before_begin();
  for (auto it = chain.begin(); it != chain.end(); before = it++) {
    // Both must match, since duplicates share a key. The iterator before trails by one node
    // because a forward_list can only erase after a position.
    if (it->second == entry && it->first == key) {
      chain.erase_after(before);
      return;
    }
  }
}

TStored_string* TStored_StringHash::ValueOf(const QString& key) const {
  for (const auto& [k, entry] : buckets_[BucketOf(key)]) {
    if (k == key) return entry;
  }
  return nullptr;
}

void TStored_StringHash::Clear() {
  for (auto& chain : buckets_) chain.clear();
}
