/*
 * Supplies the text form of the menu enumerations. The arrays hold the value names, and a
 * specialization of EnumNames hands out one array as a span, which EnumName() indexes by ordinal
 * and EnumOfName() searches to get from a name back to an ordinal. Only the position of an entry
 * ties it to its enumeration value, so a value added, removed or moved in MenuEnums.h needs the
 * same change here.
 */
#include "authoring/menu/MenuEnums.h"

#include <array>

namespace {
// The array length is deduced from the list, so a table that is one entry short still compiles;
// EnumName() would then give the last value as a number.
constexpr std::array kGraphicTypes{"GT_TEXT", "GT_BITMAP", "GT_VIDEO", "GT_AUDIO", "GT_ALL"};
// The index is the ordinal: "ML_PLAY_EPISODE" stands at index 4, the value of ML_PLAY_EPISODE.
constexpr std::array kLocations{"ML_UNSPECIFIED",   "ML_PAGE_TITLE",   "ML_PAGE_BACKGROUND", "ML_PAGE_INDEX",
                                "ML_PLAY_EPISODE",  "ML_PLAY_CHAPTER", "ML_SET_AUD",         "ML_SET_STT",
                                "ML_RESET_STT",     "ML_PLAY",         "ML_RESUME",          "ML_BACK",
                                "ML_NEXT",          "ML_PREV",         "ML_GO_CHAPTER_MENU", "ML_GO_SETTINGS_MENU",
                                "ML_GO_BONUS_MENU", "ML_PLAY_ALL",     "ML_LOOP_PLAY_ALL",   "ML_AUDIO_BULLET",
                                "ML_GO_TITLE_MENU"};
constexpr std::array kStyles{"MNUS_UNSPECIFIED", "MNUS_LANGUAGE", "MNUS_TITLE",      "MNUS_ROOT", "MNUS_SETTINGS",
                             "MNUS_CHAPTER",     "MNUS_INTRO",    "MNUS_TRANSITION", "MNUS_BONUS"};
constexpr std::array kParts{"MNUP_NONE", "MNUP_INTRO", "MNUP_MAIN", "MNUP_OUTRO"};
constexpr std::array kAlignments{"ALIGN_TOPLEFT", "ALIGN_CENTER", "ALIGN_BOTTOMRIGHT", "ALIGN_SPACE_EQUALLY",
                                 "ALIGN_SPACE_EQUALLY_WITH_MARGIN"};
constexpr std::array kActions{"PGCA_JUMPTOROOT",  "PGCA_JUMPTOTITLEMENU", "PGCA_LINKPGC",      "PGCA_LINKTITLE",
                              "PGCA_LINKCHAPTER", "PGCA_PLAYALL",         "PGCA_LOOP_PLAY_ALL"};
constexpr std::array kTransitions{"TX_NONE", "TX_SCENE_OUTRO", "TX_CUSTOM"};
constexpr std::array kRelative{"SIRP_EQUAL", "SIRP_AT_MY_LEFT", "SIRP_ABOVE", "SIRP_AT_MY_RIGHT", "SIRP_BELOW"};
constexpr std::array kSnapActions{"SNAPACTION_NOCHANGES", "SNAPACTION_DELETE", "SNAPACTION_REPLACE"};
constexpr std::array kSides{"RP_LEFT", "RP_TOP", "RP_RIGHT", "RP_BOTTOM"};
}  // namespace

template <>
std::span<const char* const> EnumNames<EGraphicType>() {
  // The span points into the array without a copy, which holds because the table has static
  // storage duration.
  return kGraphicTypes;
}
template <>
std::span<const char* const> EnumNames<EMenuLocation>() {
  return kLocations;
}
template <>
std::span<const char* const> EnumNames<EMenuStyle>() {
  return kStyles;
}
template <>
std::span<const char* const> EnumNames<EMenuPart>() {
  return kParts;
}
template <>
std::span<const char* const> EnumNames<EVisualItemAlignment>() {
  return kAlignments;
}
template <>
std::span<const char* const> EnumNames<EPGCAction>() {
  return kActions;
}
template <>
std::span<const char* const> EnumNames<EMenuTransition>() {
  return kTransitions;
}
template <>
std::span<const char* const> EnumNames<ESceneItemRelativePosition>() {
  return kRelative;
}
template <>
std::span<const char* const> EnumNames<Esnap_action>() {
  return kSnapActions;
}
template <>
std::span<const char* const> EnumNames<ERelativePosition>() {
  return kSides;
}

// Same names and order as kParts, but as QString. A change to EMenuPart has to be made in both,
// and the size 4 is repeated in the header's extern declaration.
const QString MenuPartNames[4] = {QStringLiteral("MNUP_NONE"), QStringLiteral("MNUP_INTRO"),
                                  QStringLiteral("MNUP_MAIN"), QStringLiteral("MNUP_OUTRO")};
