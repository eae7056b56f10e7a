/*
 * Draws 32-bit random numbers from a locked engine. Each accessor's generator is built and seeded
 * on its first call, and C++ makes that construction thread-safe.
 */
#include "media/model/UidGenerator.h"

#include "platform/cpu/CpuInformation.h"

TUidGenerator::TUidGenerator() : FEngine(1518233915u) {
  uint64_t tsc = ReadTimeStampCounter();
  // seed_seq keeps 32-bit words, so the counter goes in as two halves.
  std::seed_seq seed{static_cast<uint32_t>(tsc), static_cast<uint32_t>(tsc >> 32)};
  FEngine.seed(seed);
}

uint32_t TUidGenerator::Next() {
  std::lock_guard lock(FLock);
  return static_cast<uint32_t>(FEngine());
}

TUidGenerator& EncoderUidGenerator() {
  static TUidGenerator generator;
  return generator;
}

TUidGenerator& InputModelUidGenerator() {
  static TUidGenerator generator;
  return generator;
}
