#pragma once
// The disc sizes a project is measured against: one row per disc type, with its size
// in bytes, its audio duration (1/60000 ms) and the project kinds it suits.

#include <QString>
#include <cstdint>
#include <span>
#include <vector>

struct TDiscInfos {
  const char* Name;
  bool ShowInList;
  std::int64_t EmptyMediaSize;
  std::int64_t EmptyMediaDuration;
  std::vector<int> ProjectModeCompatible;
};

std::span<const TDiscInfos> DiscTable();
// The rows offered for a kind, in table order: shown in the list and suiting the kind.
std::vector<int> TargetSizeRows(int kind);
