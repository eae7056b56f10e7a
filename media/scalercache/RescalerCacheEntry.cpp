/*
 * An entry is built from its record, gets its context from Init and then serves scale, which runs
 * sws_scale under the entry's own lock. The hash is worked out once, at construction, and Compare
 * orders entries by it. The context lives as long as the entry and is freed through the loaded
 * library.
 */
#include "media/scalercache/RescalerCacheEntry.h"

#include "media/ff/AvLibraries.h"

void TRescaler_Cache_Entry::TSwsFree::operator()(SwsContext* c) const {
  if (c && ScalerLoaded()) Swscale().sws_freeContext(c);
}

TRescaler_Cache_Entry::TRescaler_Cache_Entry(const TRescaler_cache_record& record)
    : Frecord(record), Fhash(Hash(record)) {}

TRescaler_Cache_Entry::~TRescaler_Cache_Entry() = default;

// XOR ignores order, so swapping source and destination sizes gives the same hash: 64x48 to 32x24
// and the reverse both give 72 for the sizes. Equal hashes therefore do not prove equal records.
int32_t TRescaler_Cache_Entry::Hash(const TRescaler_cache_record& r) {
  const uint32_t h = uint32_t(r.srcW) ^ uint32_t(r.srcH) ^ uint32_t(r.dstW) ^ uint32_t(r.dstH) ^
                     (uint32_t(r.srcFormat) & 0xFF) ^ (uint32_t(r.dstFormat) & 0xFF) ^ ~uint32_t(r.flags);
  return static_cast<int32_t>(h);
}

bool TRescaler_Cache_Entry::Init() {
  if (!FswsContext)
    FswsContext.reset(Swscale().sws_getContext(Frecord.srcW, Frecord.srcH, Frecord.srcFormat, Frecord.dstW,
                                               Frecord.dstH, Frecord.dstFormat, Frecord.flags, nullptr, nullptr,
                                               nullptr));
  return FswsContext != nullptr;
}

SwsContext* TRescaler_Cache_Entry::sws_context() {
  Fusage_count.fetch_add(1, std::memory_order_relaxed);
  return FswsContext.get();
}

int TRescaler_Cache_Entry::scale(const uint8_t* const src[], const int srcStride[], int srcSliceY, int srcSliceH,
                                 uint8_t* const dst[], const int dstStride[]) {
  const std::lock_guard guard(Fuse);
  SwsContext* context = sws_context();
  // Null until Init has succeeded; the use is counted even so.
  if (!context) return 0;
  return Swscale().sws_scale(context, src, srcStride, srcSliceY, srcSliceH, dst, dstStride);
}

int TRescaler_Cache_Entry::Compare(const TRescaler_Cache_Entry& other) const {
  return other.Fhash < Fhash ? -1 : (other.Fhash > Fhash ? 1 : 0);
}
