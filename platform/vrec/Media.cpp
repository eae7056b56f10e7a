#include "platform/vrec/Media.h"

namespace fenwix::platform::vrec {

namespace {

// 80-minute CD: lead-out at 79:59:74. DVD and BD single and dual layer capacities
// as the common blank discs report them.
const std::vector<MediumKind>& Kinds() {
  static const std::vector<MediumKind> kinds = {
      {"cd-r", 0x09, 359849, Recording::Sequential, false, false, 0, "97m26s66f"},
      {"cd-rw", 0x0A, 359849, Recording::Sequential, true, false, 0, "97m10s10f"},
      {"dvd-r", 0x11, 2298496, Recording::Sequential, false, false, 0x2, "QELDVDR01"},
      {"dvd-rw", 0x14, 2298496, Recording::Sequential, true, false, 0x3, "QELDVDRW1"},
      {"dvd+r", 0x1B, 2295104, Recording::Sequential, false, false, 0xA, "QELPLUSR"},
      {"dvd+r-dl", 0x2B, 4173824, Recording::Sequential, false, false, 0xE, "QELPLUSD"},
      {"dvd-r-dl", 0x15, 4171712, Recording::Sequential, false, false, 0x2, "QELDVDRDL"},
      {"dvd+rw", 0x1A, 2295104, Recording::Overwrite, true, true, 0x9, "QELPLUSRW"},
      {"dvd-ram", 0x12, 2236704, Recording::Overwrite, true, false, 0x1, "QELRAM"},
      {"bd-r", 0x41, 12219392, Recording::Sequential, false, false, 0, "QELBDR"},
      {"bd-re", 0x43, 11826176, Recording::Overwrite, true, true, 0, "QELBDRE"},
  };
  return kinds;
}

}  // namespace

std::vector<std::string> MediumNames() {
  std::vector<std::string> out;
  for (const MediumKind& k : Kinds()) out.push_back(k.name);
  return out;
}

std::optional<MediumKind> FindMediumKind(const std::string& name) {
  for (const MediumKind& k : Kinds())
    if (k.name == name) return k;
  return std::nullopt;
}

bool IsCdProfile(int profile) { return profile >= 0x08 && profile <= 0x0A; }
bool IsBdProfile(int profile) { return profile >= 0x40 && profile <= 0x43; }

std::string MediumClassOf(int profile) {
  if (IsCdProfile(profile)) return "cd";
  if (IsBdProfile(profile)) return "bd";
  if (profile >= 0x50 && profile <= 0x5A) return "hddvd";
  return "dvd";
}

}  // namespace fenwix::platform::vrec
