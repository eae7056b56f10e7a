#include "apps/manager/project/ProjectKinds.h"

#include <array>

std::optional<uint8_t> ProjectKindFromWord(const QString& word) {
  static const std::array<const char*, 8> words{"DATA",     "AUDIOCD",   "VIDEODVD", "VIDEOBLURAY",
                                                "AUDIOMP3", "CREATEISO", "BURNISO",  "MULTISESSION"};
  const QString upper = word.toUpper();
  for (size_t i = 0; i < words.size(); ++i) {
    if (upper == QLatin1String(words[i])) return static_cast<uint8_t>(i);
  }
  return std::nullopt;
}
