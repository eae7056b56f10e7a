/*
 * Keeps initialised rescalers for reuse, so that a request with the same sizes, formats and flags
 * gets the existing one. The entries stay sorted by hash, which allows a binary search, and Flock
 * guards them; methods ending in Locked expect the caller to hold it. Entries are handed out as
 * shared pointers, so a removed one lives on while somebody uses it.
 */
#include "media/scalercache/RescalerCache.h"

#include <QString>
#include <algorithm>

#include "media/ff/AvLibraries.h"

TRescaler_Cache::TRescaler_Cache() = default;
TRescaler_Cache::~TRescaler_Cache() = default;

// Sets index even on a miss, to the place where the hash would be inserted. With hashes 10, 20,
// 20, 30, looking for 20 gives 1 and true, and 25 gives 3 and false.
bool TRescaler_Cache::FindLocked(int32_t hash, int& index) const {
  const auto it =
      std::lower_bound(FEntries.begin(), FEntries.end(), hash, [](const auto& e, int32_t h) { return e->FHash() < h; });
  index = static_cast<int>(it - FEntries.begin());
  return it != FEntries.end() && (*it)->FHash() == hash;
}

bool TRescaler_Cache::Find(int32_t hash, int& index) const {
  const std::lock_guard guard(Flock);
  return FindLocked(hash, index);
}

int TRescaler_Cache::IndexOf(int32_t hash) const {
  int index = -1;
  return Find(hash, index) ? index : -1;
}

// Returns the index that was freed, or -1 if empty. On a tie the entry with the lowest index goes.
int TRescaler_Cache::RemoveLessUsedLocked() {
  if (FEntries.empty()) return -1;
  const auto it = std::min_element(FEntries.begin(), FEntries.end(),
                                   [](const auto& a, const auto& b) { return a->FUsage_Count() < b->FUsage_Count(); });
  const int index = static_cast<int>(it - FEntries.begin());
  FEntries.erase(it);
  return index;
}

int TRescaler_Cache::remove_less_used() {
  const std::lock_guard guard(Flock);
  return RemoveLessUsedLocked();
}

int TRescaler_Cache::Count() const {
  const std::lock_guard guard(Flock);
  return static_cast<int>(FEntries.size());
}

std::shared_ptr<TRescaler_Cache_Entry> TRescaler_Cache::Items(int index) const {
  const std::lock_guard guard(Flock);
  return index >= 0 && index < static_cast<int>(FEntries.size()) ? FEntries[static_cast<size_t>(index)] : nullptr;
}

std::shared_ptr<TRescaler_Cache_Entry> TRescaler_Cache::Get_Cached_rescaler(int srcW, int srcH, AVPixelFormat srcFormat,
                                                                            int dstW, int dstH, AVPixelFormat dstFormat,
                                                                            int flags) {
  const TRescaler_cache_record wanted{srcW, srcH, srcFormat, dstW, dstH, dstFormat, flags};
  const int32_t hash = TRescaler_Cache_Entry::Hash(wanted);
  const std::lock_guard guard(Flock);
  int index = 0;
  // Different records may share a hash, so all neighbours with that hash are compared in full.
  if (FindLocked(hash, index))
    for (size_t i = static_cast<size_t>(index); i < FEntries.size() && FEntries[i]->FHash() == hash; ++i)
      if (FEntries[i]->record() == wanted) return FEntries[i];

  auto entry = std::make_shared<TRescaler_Cache_Entry>(wanted);
  // Throws before anything is removed, so a failed request leaves the cache as it was.
  if (!entry->Init())
    throw EQelError(QString::asprintf("Impossible to init rescaler for SrcH=%d, srcW=%d, SrcF=%d, DstH=%d, DstW=%d, "
                                      "DstF=%d, Flags=%.8x",
                                      srcH, srcW, int(srcFormat), dstH, dstW, int(dstFormat), unsigned(flags))
                        .toStdString());
  if (static_cast<int>(FEntries.size()) >= kMaxEntries) {
    const int removed = RemoveLessUsedLocked();
    // Removing an earlier entry shifts the insertion point. With 10, 20, 30 and a new 25 at index
    // 2, dropping 10 makes it 1; dropping 30 leaves it at 2.
    if (removed < index) --index;
  }
  FEntries.insert(FEntries.begin() + index, entry);
  return entry;
}

TRescaler_Cache& RescalerCache() {
  // Checked on each call and ahead of the static, so no cache is built while the scaler cannot be
  // loaded.
  if (!ScalerLoaded()) Swscale();  // raises EMediaUnavailable with the load's reason
  static TRescaler_Cache cache;
  return cache;
}
