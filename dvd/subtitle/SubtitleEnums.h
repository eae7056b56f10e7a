#pragma once
// The enumerations of text styles, published by identifier.

#include <QObject>

namespace fenwix_subtitle {
Q_NAMESPACE

// Anchor of a text block in its frame (the numeric keypad, bottom row first).
enum E_Subtitle_Align {
  STTA_BOTTOM_LEFT,
  STTA_BOTTOM_CENTER,
  STTA_BOTTOM_RIGHT,
  STTA_MIDDLE_LEFT,
  STTA_MIDDLE_CENTER,
  STTA_MIDDLE_RIGHT,
  STTA_TOPLEFT,
  STTA_TOPCENTER,
  STTA_TOPRIGHT
};
Q_ENUM_NS(E_Subtitle_Align)

enum E_Wrap_Style { WS_SMART_EVEN, WS_TOP_WIDER, WS_EOL_WORDWRAP, WS_NO_WORDWRAP, WS_BOTTOM_WIDER };
Q_ENUM_NS(E_Wrap_Style)

enum E_TypeSettingList_Usage { TSU_SUBTITLE, TSU_VIDEO };
Q_ENUM_NS(E_TypeSettingList_Usage)

}  // namespace fenwix_subtitle

using fenwix_subtitle::E_Subtitle_Align;
using fenwix_subtitle::E_TypeSettingList_Usage;
using fenwix_subtitle::E_Wrap_Style;
using enum fenwix_subtitle::E_Subtitle_Align;
using enum fenwix_subtitle::E_Wrap_Style;
using enum fenwix_subtitle::E_TypeSettingList_Usage;
