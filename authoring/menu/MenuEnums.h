/*
 * Lets menu enumeration values travel as text and as bit sets. EnumName() and EnumOfName() convert
 * through the table that EnumNames<E>() returns, while MenuLocations() and MenuStyles() pack
 * ordinals into masks that InLocations() and InStyles() test. The ordinal serves both as table
 * index and as bit number, so inserting a value in the middle shifts the names and the masks
 * alike.
 */
#pragma once
// The enumerations the menu model shares. Each is stored in template files by its value
// name, so every one has a name table in ordinal order.

#include <QString>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>

enum EGraphicType { GT_TEXT, GT_BITMAP, GT_VIDEO, GT_AUDIO, GT_ALL };
// The 21 values fit the 32 bits of EMenuLocations; an ordinal of 32 or more would have no bit
// there.
enum EMenuLocation {
  ML_UNSPECIFIED,
  ML_PAGE_TITLE,
  ML_PAGE_BACKGROUND,
  ML_PAGE_INDEX,
  ML_PLAY_EPISODE,
  ML_PLAY_CHAPTER,
  ML_SET_AUD,
  ML_SET_STT,
  ML_RESET_STT,
  ML_PLAY,
  ML_RESUME,
  ML_BACK,
  ML_NEXT,
  ML_PREV,
  ML_GO_CHAPTER_MENU,
  ML_GO_SETTINGS_MENU,
  ML_GO_BONUS_MENU,
  ML_PLAY_ALL,
  ML_LOOP_PLAY_ALL,
  ML_AUDIO_BULLET,
  ML_GO_TITLE_MENU
};
// Bit n stands for ordinal n.
using EMenuLocations = uint32_t;
enum EMenuStyle {
  MNUS_UNSPECIFIED,
  MNUS_LANGUAGE,
  MNUS_TITLE,
  MNUS_ROOT,
  MNUS_SETTINGS,
  MNUS_CHAPTER,
  MNUS_INTRO,
  MNUS_TRANSITION,
  MNUS_BONUS
};
using EMenuStyles = uint16_t;
enum EMenuPart { MNUP_NONE, MNUP_INTRO, MNUP_MAIN, MNUP_OUTRO };
enum EVisualItemAlignment {
  ALIGN_TOPLEFT,
  ALIGN_CENTER,
  ALIGN_BOTTOMRIGHT,
  ALIGN_SPACE_EQUALLY,
  ALIGN_SPACE_EQUALLY_WITH_MARGIN
};
enum EPGCAction {
  PGCA_JUMPTOROOT,
  PGCA_JUMPTOTITLEMENU,
  PGCA_LINKPGC,
  PGCA_LINKTITLE,
  PGCA_LINKCHAPTER,
  PGCA_PLAYALL,
  PGCA_LOOP_PLAY_ALL
};
enum EMenuTransition { TX_NONE, TX_SCENE_OUTRO, TX_CUSTOM };
enum ESceneItemRelativePosition { SIRP_EQUAL, SIRP_AT_MY_LEFT, SIRP_ABOVE, SIRP_AT_MY_RIGHT, SIRP_BELOW };
enum Esnap_action { SNAPACTION_NOCHANGES, SNAPACTION_DELETE, SNAPACTION_REPLACE };
enum ERelativePosition { RP_LEFT, RP_TOP, RP_RIGHT, RP_BOTTOM };

// Ors one bit per listed value, so duplicates do no harm and an empty list gives 0.
// ML_PLAY_EPISODE and ML_PLAY_CHAPTER, ordinals 4 and 5, give 16 | 32 = 48.
constexpr EMenuLocations MenuLocations(std::initializer_list<EMenuLocation> list) {
  EMenuLocations set = 0;
  for (EMenuLocation l : list) set |= EMenuLocations{1} << l;
  return set;
}
// Takes an int so that an ordinal outside the mask can be asked about: the range test comes before
// the shift, since shifting by a negative count or by 32 and more is undefined.
constexpr bool InLocations(EMenuLocations set, int location) {
  return location >= 0 && location < 32 && (set & (EMenuLocations{1} << location)) != 0;
}
constexpr EMenuStyles MenuStyles(std::initializer_list<EMenuStyle> list) {
  EMenuStyles set = 0;
  // The or is computed in unsigned int, hence the cast back to 16 bits. MNUS_TITLE and MNUS_ROOT,
  // ordinals 2 and 3, give 4 | 8 = 12.
  for (EMenuStyle s : list) set = static_cast<EMenuStyles>(set | (1u << s));
  return set;
}
constexpr bool InStyles(EMenuStyles set, int style) { return style >= 0 && style < 16 && (set & (1u << style)) != 0; }

// The value names of each enumeration, in ordinal order.
template <class E>
std::span<const char* const> EnumNames();

// The specializations must be declared before a use that would instantiate the primary template,
// which has no definition.
template <>
std::span<const char* const> EnumNames<EGraphicType>();
template <>
std::span<const char* const> EnumNames<EMenuLocation>();
template <>
std::span<const char* const> EnumNames<EMenuStyle>();
template <>
std::span<const char* const> EnumNames<EMenuPart>();
template <>
std::span<const char* const> EnumNames<EVisualItemAlignment>();
template <>
std::span<const char* const> EnumNames<EPGCAction>();
template <>
std::span<const char* const> EnumNames<EMenuTransition>();
template <>
std::span<const char* const> EnumNames<ESceneItemRelativePosition>();
template <>
std::span<const char* const> EnumNames<Esnap_action>();
template <>
std::span<const char* const> EnumNames<ERelativePosition>();

template <class E>
QString EnumName(E value) {
  const auto names = EnumNames<E>();
  const auto i = static_cast<size_t>(value);
  // A negative value becomes a huge size_t and fails the range test too, so a value without a name
  // comes out as its number. EnumOfName() does not read such a number back.
  return i < names.size() ? QString::fromLatin1(names[i]) : QString::number(static_cast<int>(value));
}
// The value of a name (case ignored); none for an unknown name.
template <class E>
std::optional<E> EnumOfName(const QString& name) {
  const auto names = EnumNames<E>();
  for (size_t i = 0; i < names.size(); ++i)
    if (name.compare(QLatin1String(names[i]), Qt::CaseInsensitive) == 0) return static_cast<E>(i);
  return std::nullopt;
}

// The value names of EMenuPart as texts.
extern const QString MenuPartNames[4];
