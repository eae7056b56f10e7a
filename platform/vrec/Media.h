#pragma once
// The blank media a virtual drive takes, and what each one is to MMC.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace fenwix::platform::vrec {

enum class Recording { Sequential, Overwrite };

struct MediumKind {
  std::string name;        // "dvd+r" ...
  int profile;             // current profile when loaded blank
  int64_t capacity;        // user sectors
  Recording recording;
  bool erasable;
  bool needsFormat;        // overwrite medium that arrives unformatted
  uint8_t bookType;        // DVD physical format byte 4 bits 4-7 (0 for CD/BD)
  std::string manufacturer;  // ADIP / disc ID / ATIP manufacturer
};

std::vector<std::string> MediumNames();
std::optional<MediumKind> FindMediumKind(const std::string& name);

// "cd", "dvd", "bd" or "hddvd" for a profile.
std::string MediumClassOf(int profile);
bool IsCdProfile(int profile);
bool IsBdProfile(int profile);

}  // namespace fenwix::platform::vrec
