#include "apps/manager/project/ProjectKinds.h"

#include <array>

namespace {

using R = TKindReadBack;

// Each row names the facts that hold for its kind; the others are false.
constexpr std::array<TProjectKindInfo, 9> kKinds = {{
    {.Kind = PROJECT_KIND_DATA,
     .Word = "DATA",
     .DiscTarget = true,
     .BuiltFromTree = true,
     .SettingsWriter = true,
     .IsoTargetAllowed = true,
     .LabelEditable = true,
     .ReadBack = R::TreeFiles},
    {.Kind = PROJECT_KIND_AUDIOCD,
     .Word = "AUDIOCD",
     .SectorSize = 2352,
     .Audio = true,
     .DiscTarget = true,
     .BuiltFromTree = true,
     .SettingsWriter = true,
     .BlankMediaOnly = true},
    {.Kind = PROJECT_KIND_VIDEODVD,
     .Word = "VIDEODVD",
     .Video = true,
     .DiscTarget = true,
     .BuiltFromTree = true,
     .SettingsWriter = true,
     .IsoTargetAllowed = true,
     .LabelEditable = true,
     .BlankMediaOnly = true,
     .ErasesWholeDisc = true,
     .ReadBack = R::TreeFiles},
    {.Kind = PROJECT_KIND_VIDEOBLURAY,
     .Word = "VIDEOBLURAY",
     .Video = true,
     .DiscTarget = true,
     .BuiltFromTree = true,
     .SettingsWriter = true,
     .IsoTargetAllowed = true,
     .LabelEditable = true,
     .BlankMediaOnly = true,
     .ErasesWholeDisc = true,
     .ReadBack = R::TreeFiles},
    {.Kind = PROJECT_KIND_AUDIOMP3,
     .Word = "AUDIOMP3",
     .Audio = true,
     .DiscTarget = true,
     .BuiltFromTree = true,
     .SettingsWriter = true,
     .IsoTargetAllowed = true,
     .LabelEditable = true,
     .BlankMediaOnly = true},
    {.Kind = PROJECT_KIND_CREATEISO,
     .Word = "CREATEISO",
     .BuiltFromTree = true,
     .OwnIsoFile = true,
     .SettingsWriter = true,
     .IsoTargetAllowed = true,
     .FixedTarget = true,
     .LabelEditable = true},
    {.Kind = PROJECT_KIND_BURNISO,
     .Word = "BURNISO",
     .DiscTarget = true,
     .OwnIsoFile = true,
     .SettingsWriter = true,
     .BlankMediaOnly = true,
     .ErasesWholeDisc = true,
     .ReadBack = R::ImageFile},
    // The writer is the one whose disc sessions were imported.
    {.Kind = PROJECT_KIND_MULTISESSION,
     .Word = "MULTISESSION",
     .DiscTarget = true,
     .BuiltFromTree = true,
     .FixedTarget = true,
     .LabelEditable = true,
     .ReadBack = R::TreeFiles},
    {.Kind = PROJECT_KIND_ASK, .IsoTargetAllowed = true, .LabelEditable = true},
}};

constexpr bool EveryKindHasItsRow() {
  for (uint8_t k = PROJECT_KIND_DATA; k <= PROJECT_KIND_MULTISESSION; ++k)
    if (kKinds[k].Kind != k || kKinds[k].Word == nullptr) return false;
  return kKinds.back().Kind == PROJECT_KIND_ASK;
}
static_assert(EveryKindHasItsRow(), "kinds 0 to 7 are rows 0 to 7, the kind not chosen is the last");

}  // namespace

const TProjectKindInfo& ProjectKindInfo(uint8_t kind) {
  return kind <= PROJECT_KIND_MULTISESSION ? kKinds[kind] : kKinds.back();
}

std::optional<uint8_t> ProjectKindFromWord(const QString& word) {
  const QString upper = word.toUpper();
  for (const TProjectKindInfo& k : kKinds) {
    if (k.Word && upper == QLatin1String(k.Word)) return k.Kind;
  }
  return std::nullopt;
}
