/*
 * Binds one table of converters for the process and hands out that same table from then on. The
 * first PcmConverters call takes the lowest of the host's level, the cap and the environment's
 * level, then publishes the table's address through an atomic pointer that later calls read
 * without the lock. CapPcmLevel takes the same lock, so a cap either counts in the binding or is
 * refused.
 */
#include "media/pcm/PcmConverters.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "media/pcm/PcmKernels.h"
#include "platform/cpu/CpuInformation.h"
#include "platform/cpu/SimdCap.h"

namespace {

constexpr const char* kPcmLevelNames[] = {"plain", "sse2", "sse4.1"};

struct TPcmBinding {
  std::mutex lock;
  std::atomic<const TPcmConverters*> bound{nullptr};
  EPcmLevel cap = PCM_SSE41;
};

TPcmBinding& Binding() {
  static TPcmBinding b;
  return b;
}

}  // namespace

const char* PcmLevelName(EPcmLevel level) { return kPcmLevelNames[level]; }

std::optional<EPcmLevel> PcmLevelFromName(std::string_view name) {
  for (int i = PCM_PLAIN; i <= PCM_SSE41; ++i)
    if (name == kPcmLevelNames[i]) return static_cast<EPcmLevel>(i);
  return std::nullopt;
}

const TPcmConverters& PcmConvertersFor(EPcmLevel level) {
  static const TPcmConverters sse41 = [] {
    TPcmConverters t = kPcmSse2;
    t.s16_to_float = PcmSse41S16ToFloat;
    return t;
  }();
  switch (level) {
    case PCM_PLAIN: return kPcmPlain;
    case PCM_SSE2: return kPcmSse2;
    default: return sse41;
  }
}

EPcmLevel HostPcmLevel() {
  const uint16_t sets = CpuInformation().instruction_sets;
  if (sets & CPU_SSE41) return PCM_SSE41;
  if (sets & CPU_SSE2) return PCM_SSE2;
  return PCM_PLAIN;
}

const TPcmConverters& PcmConverters() {
  TPcmBinding& b = Binding();
  if (const TPcmConverters* t = b.bound.load(std::memory_order_acquire)) return *t;
  const std::lock_guard guard(b.lock);
  // A thread that waited for the lock may find the table already bound; the lock orders this read,
  // so relaxed is enough.
  if (const TPcmConverters* t = b.bound.load(std::memory_order_relaxed)) return *t;
  EPcmLevel level = std::min(HostPcmLevel(), b.cap);
  // The value is cut to PCM_SSE41 before the cast, so 7 counts as 2, and it can only lower the
  // level.
  if (const auto cap = EnvironmentSimdCap()) level = std::min(level, EPcmLevel(std::min<int>(*cap, PCM_SSE41)));
  const TPcmConverters* t = &PcmConvertersFor(level);
  b.bound.store(t, std::memory_order_release);
  return *t;
}

bool CapPcmLevel(EPcmLevel cap) {
  TPcmBinding& b = Binding();
  const std::lock_guard guard(b.lock);
  if (b.bound.load(std::memory_order_relaxed)) return false;
  b.cap = std::min(b.cap, cap);
  return true;
}
