#pragma once
// The processors a process may run on, as the task pool counts and pins them.

#include <sched.h>

#include <vector>

// The task pool never runs more workers than this by default.
constexpr int kMaxPoolProcessors = 8;

// The processor numbers set in mask, lowest first.
std::vector<int> AllowedProcessors(const cpu_set_t& mask);
// The process's affinity mask; processor 0 alone when it cannot be read.
cpu_set_t ProcessAffinityMask();
// Every allowed processor counts, whatever its number: at most 8, at least 1.
int UsableProcessorCount(const cpu_set_t& mask);
// UsableProcessorCount of the process's mask, read once.
int GetUsableProcessorCount();
// Threads to start beside the calling one: one per usable processor but the caller's,
// at least one and at most limit.
int ProcessorsBesideCaller(int limit);
