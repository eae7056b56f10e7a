/*
 * Turns a process's affinity mask into processor numbers and thread counts. The count is kept from
 * the first call, so a later change of affinity does not reach it.
 */
#include "foundation/tasks/Processors.h"

#include <algorithm>

std::vector<int> AllowedProcessors(const cpu_set_t& mask) {
  std::vector<int> out;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
    if (CPU_ISSET(cpu, &mask)) out.push_back(cpu);
  return out;
}

cpu_set_t ProcessAffinityMask() {
  cpu_set_t mask;
  CPU_ZERO(&mask);
  if (sched_getaffinity(0, sizeof mask, &mask) != 0 || CPU_COUNT(&mask) == 0) {
    CPU_ZERO(&mask);
    CPU_SET(0, &mask);
  }
  return mask;
}

int UsableProcessorCount(const cpu_set_t& mask) { return std::clamp(CPU_COUNT(&mask), 1, kMaxPoolProcessors); }

int GetUsableProcessorCount() {
  static const int count = UsableProcessorCount(ProcessAffinityMask());
  return count;
}

// The inner max keeps clamp's upper bound from falling below its lower one: a limit of 0 gives 1.
int ProcessorsBesideCaller(int limit) { return std::clamp(GetUsableProcessorCount() - 1, 1, std::max(limit, 1)); }
