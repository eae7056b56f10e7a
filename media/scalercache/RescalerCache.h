#pragma once
// Scaler contexts kept for reuse, so that a conversion between the same sizes, pixel
// formats and flags makes one context instead of one per picture. At most 501 are
// kept; a new one beyond that evicts the least used. Entries are shared: one evicted
// while a caller still scales with it lives until that caller lets go. Safe to use
// from several threads.

#include <memory>
#include <mutex>
#include <vector>

#include "media/scalercache/RescalerCacheEntry.h"

class TRescaler_Cache {
 public:
  static constexpr int kMaxEntries = 501;

  TRescaler_Cache();
  ~TRescaler_Cache();

  // The entry for exactly these values, made and initialised on first request. A
  // context that cannot be made is not kept: EQelError "Impossible to init rescaler
  // for ...", and the next request tries again. EMediaUnavailable without libswscale.
  std::shared_ptr<TRescaler_Cache_Entry> Get_Cached_rescaler(int srcW, int srcH, AVPixelFormat srcFormat, int dstW,
                                                             int dstH, AVPixelFormat dstFormat, int flags);

  // Binary search by hash: found, and the lowest index of that hash; else the index
  // where it would go.
  bool Find(int32_t hash, int& index) const;
  // The lowest index of the hash; -1 when absent.
  int IndexOf(int32_t hash) const;
  // Frees the entry used least (the first of a tie); its index, -1 when empty.
  int remove_less_used();
  int Count() const;
  std::shared_ptr<TRescaler_Cache_Entry> Items(int index) const;

 private:
  bool FindLocked(int32_t hash, int& index) const;
  int RemoveLessUsedLocked();

  mutable std::mutex Flock;
  std::vector<std::shared_ptr<TRescaler_Cache_Entry>> FEntries;  // by ascending hash
};

// The process's cache, made on first use once libswscale is loaded.
TRescaler_Cache& RescalerCache();
